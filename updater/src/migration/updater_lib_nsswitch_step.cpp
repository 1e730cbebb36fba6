// Accounts of a directory server or a Windows domain the appliance has joined are looked up
// through the name-service switch from this release on.
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/nsswitch.h"
#include "updater_lib_later_steps.h"
#include "updater_lib_settings.h"

extern "C" int UpdateNsswitch(void) {
    if (TLIBCFileCheckKeyValue(kInfoConf, "ldapbinded", "yes", 0) == 1) {
        if (TARNNsswitchSourceEnable(TARN_NSSWITCH_CONF, "ldap") != 0) {
            TLIBC_LOG_ERR("Failed to set ldap to [%s]", TARN_NSSWITCH_CONF);
            return -1;
        }
        return 0;
    }
    if (TLIBCFileCheckKeyValue(kInfoConf, "domainjoined", "yes", 0) == 1) {
        if (TARNNsswitchSourceEnable(TARN_NSSWITCH_CONF, "winbind") != 0) {
            TLIBC_LOG_ERR("Failed to set winbind to [%s]", TARN_NSSWITCH_CONF);
            return -1;
        }
    }
    return 0;
}
