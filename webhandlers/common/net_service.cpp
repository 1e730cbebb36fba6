/*
 * Maps a service code and an action code to a start script and its argument word, then runs the
 * script and waits for it to finish. TLIBNetService covers four services through the two lookup
 * functions. TARNTFTPService has its own script and its own action numbering. An unknown code sets
 * a bad-parameter error and returns -1 without running anything.
 */
#include "net_service.h"

#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"

namespace {

const char *service_script(int service) {
    switch (service) {
    case TLIB_SERVICE_SAMBA:
        return "/usr/tarn/etc/rc.d/S80samba.sh";
    case TLIB_SERVICE_FTP:
        return "/usr/tarn/etc/rc.d/S50ftpd.sh";
    case TLIB_SERVICE_PGSQL:
        return "/usr/tarn/etc/rc.d/S30pgsql.sh";
    case TLIB_SERVICE_WEBDAV:
        return "/usr/tarn/etc/rc.d/S42webdav.sh";
    default:
        return nullptr;
    }
}

const char *action_word(int action) {
    switch (action) {
    case TLIB_SERVICE_STOP:
        return "stop";
    case TLIB_SERVICE_START:
        return "start";
    case TLIB_SERVICE_RESTART:
        return "restart";
    default:
        return nullptr;
    }
}

} // namespace

extern "C" int TLIBNetService(int service, int action, int /*flags*/) {
    const char *script = service_script(service);
    const char *word = action_word(action);
    if (script == nullptr || word == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *const argv[] = {script, word, nullptr};
    const int status = TLIBCExecv(script, argv, 1);
    if (status < 0) {
        return -1;
    }
    // A negative status means the script could not run. Exit status 0 maps to 1, and any other
    // exit status maps to 0.
    return status == 0 ? 1 : 0;
}

extern "C" int TARNTFTPService(int action) {
    static constexpr const char *kScript = "/usr/tarn/etc/rc.d/S51tftpd.sh";
    // This numbering differs from TLIB_SERVICE_*: 0 is stop, 1 is start and 2 is restart.
    const char *word = action == 0   ? "stop"
                       : action == 1 ? "start"
                       : action == 2 ? "restart"
                                     : nullptr;
    if (word == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *const argv[] = {kScript, word, nullptr};
    return TLIBCExecv(kScript, argv, 1) == 0 ? 0 : -1;
}
