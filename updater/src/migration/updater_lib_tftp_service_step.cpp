// The firewall learns the TFTP service of this release, so that users can open its port.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "tarnsdk/error.h"
#include "tarnsdk/service_def.h"
#include "updater_lib_later_steps.h"

namespace {

// Adds a TFTP entry, UDP port 69, to the firewall's service definitions, making a services folder
// first when it is missing. Only composing or saving the definition makes the step return -1.
constexpr const char *kServicesDir = "/usr/tarn/etc/services.d/";
constexpr const char *kTftpFile = "tarn_tftpsys.sc";
constexpr const char *kTftpSection = "TFTP";

} // namespace

extern "C" int UpdateTFTPFirewallService(void) {
    struct stat st {};
    // A mkdir failure is only logged, so the step still goes on to compose and save the
    // definition.
    if (stat(kServicesDir, &st) != 0 && mkdir(kServicesDir, 0777) != 0) {
        TLIBC_LOG_ERR("failed to mkdir %s", kServicesDir);
    }
    TARN_SERVICE_PORT port{};
    TARN_SERVICE_DEF def{};
    if (TARNServicePortCompose(&port, "udp", "69", "") != 0 ||
        TARNServiceDefCompose(&def, "TFTP", "firewall", "firewall_service_opt_tftp", "TFTP",
                              "firewall", "firewall_service_desc_tftp", 1, &port) != 0) {
        return -1;
    }
    // The definition is saved as section "TFTP" of its own file in the definition directory.
    if (TARNServiceDefSet(TARN_SERVICE_DEF_DIR, kTftpFile, kTftpSection, &def) != 0) {
        TLIBC_LOG_ERR("set section fail! (%s, %s)\n", kTftpFile, strerror(errno));
        return -1;
    }
    return 0;
}
