// Cached readers of the model capabilities in "/etc.defaults/tarninfo.conf". The answers are
// read once per process: the factory settings do not change while the system runs.
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "arg_check.h"
#include "tarnsdk/file.h"

namespace {

constexpr const char *kDefaultsFile = "/etc.defaults/tarninfo.conf";

/* A capability answer computed on first use. */
class CachedAnswer {
  public:
    template <typename Compute> int get(Compute compute) {
        if (!known_) {
            value_ = compute();
            known_ = true;
        }
        return value_;
    }

  private:
    bool known_ = false;
    int value_ = 0;
};

/* Asks the key-value tool; 1 when its first output line starts with "yes" in any case. The
 * command line is fixed text, so going through the shell is safe here. */
int tool_says_yes(const char *szCommand) {
    FILE *pipe = popen(szCommand, "re");
    if (pipe == nullptr) {
        TLIBC_LOG_ERR("Failed to popen cmd = '%s', errno=%m", szCommand);
        return 0;
    }
    char line[64] = "";
    bool yes = std::fgets(line, sizeof(line), pipe) != nullptr && strncasecmp(line, "yes", 3) == 0;
    pclose(pipe);
    return yes ? 1 : 0;
}

} // namespace

extern "C" {

int TLIBCConfMaxDisksGet(void) {
    static CachedAnswer maxDisks;
    return maxDisks.get([] {
        char value[32];
        if (TLIBCFileGetKeyValue(kDefaultsFile, "maxdisks", value, sizeof(value), 0) <= 0) {
            TLIBC_LOG_ERR("Failed to TLIBCFileGetKeyValue(%s,%s)", kDefaultsFile, "maxdisks");
            return 0;
        }
        return static_cast<int>(std::strtol(value, nullptr, 10));
    });
}

int TLIBCConfDefaultIsYes(const char *szKey) {
    if (TLIBC_ARG_INVALID(((void *)0) != szKey, szKey)) {
        return 0;
    }
    char value[5];
    return TLIBCFileGetKeyValue(kDefaultsFile, szKey, value, sizeof(value), 0) > 0 &&
                   strcasecmp(value, "yes") == 0
               ? 1
               : 0;
}

int TLIBCConfIsMinidock(void) {
    static CachedAnswer minidock;
    return minidock.get([] { return TLIBCConfDefaultIsYes("minidock"); });
}

int TLIBCConfSupportUsbVolume(void) {
    static CachedAnswer usbVolume;
    return usbVolume.get([] { return TLIBCConfDefaultIsYes("support_usb_volume"); });
}

int TLIBCConfSupportRaid(void) {
    static CachedAnswer raid;
    return raid.get(
        [] { return tool_says_yes("/bin/get_key_value /etc.defaults/tarninfo.conf supportraid"); });
}

int TLIBCConfSupportRaidGroup(void) {
    static CachedAnswer raidGroup;
    return raidGroup.get([] {
        return tool_says_yes("/bin/get_key_value /etc.defaults/tarninfo.conf supportraidgroup");
    });
}

int TLIBCConfSupportUbifsVolume(void) {
    static CachedAnswer ubifs;
    return ubifs.get([] {
        return tool_says_yes("/bin/get_key_value /etc.defaults/tarninfo.conf support_ubifs_volume");
    });
}

} // extern "C"
