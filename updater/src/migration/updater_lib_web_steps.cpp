// Web server settings of old releases: the intermediate certificate's new home and the
// rewrite rules of the alternative-port sites.
#include <cerrno>

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "updater_execute.h"
#include "updater_lib.h"

namespace {

constexpr const char *kOldInterCert = "/usr/tarn/apache/conf/server-ca.crt";
// Fixed command lines: no word in them comes from outside the program.
constexpr const char *kMakeCertDir = "/bin/mkdir -p /usr/tarn/etc/ssl/ssl.intercrt";
constexpr const char *kCopyCert = "/bin/cp /usr/tarn/apache/conf/server-ca.crt "
                                  "'/usr/tarn/etc/ssl/ssl.intercrt/server-ca.crt'";
constexpr const char *kRemoveOldCert = "/bin/rm /usr/tarn/apache/conf/server-ca.crt";

constexpr const char *kSitesAvailable = "/usr/tarn/etc/sites-available";
constexpr const char *kSitesEnabled = "/usr/tarn/etc/sites-enabled";

bool run_logged(const char *szCommand) {
    if (UPDTExecute(szCommand) != 0) {
        TLIBC_LOG_ERR("%s failed.(errno:%d/%m)", szCommand, errno);
        return false;
    }
    return true;
}

} // namespace

extern "C" int UpdateSSLInterCert(void) {
    if (!TLIBCFileExist(kOldInterCert)) {
        return 0;
    }
    if (!run_logged(kMakeCertDir) || !run_logged(kCopyCert)) {
        return -1;
    }
    UPDTExecute(kRemoveOldCert); // the copy is in place; a leftover original does no harm
    return 0;
}

// Sites on the alternative port must inherit the main site's rewrite rules.
extern "C" int UpdateApacheAltPortConf(void) {
    if (!TLIBCFileCheckDir(kSitesAvailable) && !TLIBCFileCheckDir(kSitesEnabled)) {
        return 0;
    }
    const char *const argv[] = {"/bin/busybox",
                                "find",
                                kSitesAvailable,
                                kSitesEnabled,
                                "-type",
                                "f",
                                "-name",
                                "*.alt_port*",
                                "-exec",
                                "sed",
                                "-i",
                                "s/RewriteEngine on/RewriteEngine on\\nRewriteOptions Inherit/g",
                                "{}",
                                ";",
                                nullptr};
    if (UPDTExecuteArgv(argv) != 0) {
        TLIBC_LOG_ERR("Fail to UpdateApacheAltPortConf");
    }
    return 0;
}
