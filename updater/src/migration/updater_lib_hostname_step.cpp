// The host name moves from the network settings into "/etc/hostname", which the new release's
// start scripts read, and is applied at once so that the services started next see it.
#include <string>
#include <unistd.h>

#include "file_rewrite.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"
#include "updater_lib_later_steps.h"

namespace {

constexpr const char *kNetworkConf = "/etc/sysconfig/network";
constexpr const char *kHostnameFile = "/etc/hostname";
constexpr const char *kHostnameTemp = "/etc/hostname.tmp";
constexpr const char *kHostnameProgram = "/bin/hostname";
constexpr const char *kInitctl = "/sbin/initctl";
constexpr const char *kSyslogNg = "/usr/sbin/syslog-ng";
constexpr int kHostnameMax = 128;

} // namespace

extern "C" int UpdateHostname(void) {
    char szName[kHostnameMax] = "";
    if (TLIBCFileGetKeyValue(kNetworkConf, "HOSTNAME", szName, sizeof(szName), 0) <= 0) {
        TLIBC_LOG_ERR("failed to get HOSTNAME from %s" TLIBC_ERR_POS_FMT, kNetworkConf,
                      TLIBC_ERR_POS_ARGS);
        return -1;
    }
    if (!tarnsdk::replace_through_named_temp(kHostnameTemp, kHostnameFile,
                                             std::string(szName) + "\n")) {
        TLIBC_LOG_ERR("failed to write /etc/hostname [%m]");
        return -1;
    }
    // The name is one argument of the program, never part of a shell line.
    if (TLIBCExec(kHostnameProgram, szName, nullptr, nullptr, nullptr) != 0) {
        TLIBC_LOG_ERR("failed to exec /bin/hostname %s" TLIBC_ERR_POS_FMT, szName,
                      TLIBC_ERR_POS_ARGS);
        return -1;
    }
    if (access(kInitctl, X_OK) == 0 && access(kSyslogNg, X_OK) == 0) {
        TLIBCExec(kInitctl, "reload", "syslog-ng", nullptr, nullptr);
    }
    return 0;
}
