// TARNZoneGet and TARNZoneSet: the configured time zone and its installation.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/time.h>
#include <syslog.h>
#include <unistd.h>

#include "file_lock_table.h"
#include "file_stream.h"
#include "str_nothrow.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"
#include "tarnsdk/timeconf.h"

namespace {

constexpr const char *kLabel = "TARNZoneSet";
constexpr const char *kSettings = "/etc/tarninfo.conf";
constexpr const char *kZoneList = TARN_ZONEINFO_DIR "tzlist";
constexpr const char *kLocaltime = "/etc/localtime";
constexpr const char *kShortZoneFile = "/etc/TZ";
constexpr const char *kClockTemp = "/etc/sysconfig/clock.tmp";
constexpr const char *kClock = "/etc/sysconfig/clock";
constexpr int kSettingsLockSeconds = 5;
// Size of the buffer for the short zone name, terminator included.
constexpr int kShortZoneLength = 80;

/* A zone name names a file below the zone folder: relative, and without empty, "." or ".."
 * components or control characters (it also goes into a settings line). */
bool usable_zone_name(std::string_view name) {
    // A leading slash would make the path absolute, and a trailing one would leave an empty last
    // part.
    if (name.empty() || name.front() == '/' || name.back() == '/') {
        return false;
    }
    size_t start = 0;
    // The <= lets the last part be checked: "Asia/Tokyo" gives the parts "Asia" and "Tokyo", then
    // start becomes 11 and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        end = end == std::string_view::npos ? name.size() : end;
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    for (unsigned char c : name) {
        // The quote is refused because the name is written between quotes into the settings file.
        if (c < ' ' || c == 0x7f || c == '"') {
            return false;
        }
    }
    return true;
}

/* Writes the text, flushed and forced to disk; the failures are logged and not counted. */
void write_short_zone(const char *szShortZone) {
    // The "e" mode makes the stream close-on-exec.
    tarnsdk::UniqueFile file(std::fopen(kShortZoneFile, "we"));
    if (!file) {
        return;
    }
    std::fprintf(file.get(), "%s\n", szShortZone);
    if (std::fflush(file.get()) != 0) {
        syslog(LOG_ERR, "%s(%d): fflush failed", kLabel, __LINE__);
    }
    if (fsync(fileno(file.get())) != 0) {
        syslog(LOG_ERR, "%s(%d): fsync failed", kLabel, __LINE__);
    }
    // release() hands the stream to fclose, so its result can be checked and the owner does not
    // close the stream again.
    if (std::fclose(file.release()) != 0) {
        syslog(LOG_ERR, "%s(%d): fclose failed", kLabel, __LINE__);
    }
}

void update_short_zone(const char *szZone) {
    char szShortZone[kShortZoneLength] = "";
    // Both a missing key (0) and an error leave /etc/TZ as it was.
    if (TLIBCFileGetKeyValue(kZoneList, szZone, szShortZone, sizeof(szShortZone), 0) <= 0) {
        syslog(LOG_ERR, "%s (%d) Failed to get the short zone [%s] from [%s]", kLabel, __LINE__,
               szZone, kZoneList);
        return;
    }
    write_short_zone(szShortZone);
}

/* The clock settings through a temporary file; false (code 0x0B00, no temporary file left)
 * when it cannot be written. */
bool write_clock(const char *szZone) {
    tarnsdk::UniqueFile file(std::fopen(kClockTemp, "we"));
    if (!file) {
        syslog(LOG_ERR, "%s(%d): fopen SZF_CLOCK_TMP failed", kLabel, __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return false;
    }
    // The hardware clock is taken as UTC unless the zone keeps daylight-saving time.
    tzset();
    // The tzset above rereads the zone, which install_zone has already copied to /etc/localtime,
    // so daylight refers to the new zone unless TZ is set in the environment.
    const char *szUtc = daylight != 0 ? "false" : "true";
    bool written =
        std::fprintf(file.get(), "ZONE=Timezone/%s\nUTC=%s\nARC=false\n", szZone, szUtc) > 0;
    if (written && std::fflush(file.get()) != 0) {
        syslog(LOG_ERR, "%s(%d): fflush failed", kLabel, __LINE__);
        written = false;
    }
    if (written && fsync(fileno(file.get())) != 0) {
        syslog(LOG_ERR, "%s(%d): fsync failed", kLabel, __LINE__);
        written = false;
    }
    // The stream is closed in every case; a close failure is only reported when nothing failed
    // earlier.
    if (std::fclose(file.release()) != 0 && written) {
        syslog(LOG_ERR, "%s(%d): fclose failed", kLabel, __LINE__);
        written = false;
    }
    // rename replaces the clock file in one step, so the file holds either the old or the new
    // settings; on any failure the temporary file is removed.
    if (!written || std::rename(kClockTemp, kClock) != 0) {
        std::remove(kClockTemp);
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return false;
    }
    return true;
}

/* The process and the kernel take the installed zone's offset. */
void apply_zone_offset() {
    tzset();
    struct timezone offset {};
    // timezone is in seconds west of UTC, so a zone at UTC+8 gives -28800 / 60 = -480 minutes.
    offset.tz_minuteswest = static_cast<int>(timezone / 60);
    offset.tz_dsttime = 0;
    // With a null time value, only the kernel's zone is set, not the clock.
    settimeofday(nullptr, &offset);
}

// Checks the name, and that the zone file is a regular file, before anything changes; returns 1
// when the zone is installed, or -1 with an error set when the check, the copy or the clock file
// fails, while failures of the settings line and the short zone are only logged.
int install_zone(const char *szZone) {
    const std::string zoneFile = std::string(TARN_ZONEINFO_DIR) + szZone;
    struct stat status {};
    if (!usable_zone_name(szZone) || stat(zoneFile.c_str(), &status) != 0 ||
        !S_ISREG(status.st_mode)) {
        syslog(LOG_ERR, "%s(%d): stat [%s] failed", kLabel, __LINE__, zoneFile.c_str());
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The copy runs without a shell: the zone name comes from the settings.
    if (TLIBCExec("/bin/cp", "-f", zoneFile.c_str(), kLocaltime, nullptr) != 0) {
        // This text only goes into the log; the copy above ran without it.
        const std::string command =
            "/bin/cp -f \"" + zoneFile + "\" \"" + kLocaltime + "\" > /dev/null 2>&1";
        syslog(LOG_ERR, "%s(%d): call system[%s] failed", kLabel, __LINE__, command.c_str());
        TLIBC_ERR_SET(TLIBC_ERR_CONVERSION);
        return -1;
    }
    if (TLIBCFileSetKeyValue(kSettings, "timezone", szZone, "%s=\"%s\"\n") < 0) {
        syslog(LOG_ERR, "%s(%d): set key value failed for timezone [%s]", kLabel, __LINE__, szZone);
    }
    update_short_zone(szZone);
    if (!write_clock(szZone)) {
        return -1;
    }
    apply_zone_offset();
    return 1;
}

} // namespace

// Returns 0 with the stored zone in szZone; a missing key returns -1 with no error set here, and
// for a buffer that is too small, a second lookup with no buffer gives the needed size, with
// BUFFER_SMALL set again after it.
extern "C" int TARNZoneGet(char *szZone, int *pcbZone) {
    if (szZone == nullptr || pcbZone == nullptr || *pcbZone <= 0) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    const int found = TLIBCFileGetKeyValue(kSettings, "timezone", szZone, *pcbZone, 0);
    if (found > 0) {
        return 0;
    }
    if (found < 0 && TLIBCErrGet() == TLIBC_ERR_BUFFER_SMALL) {
        *pcbZone = TLIBCFileGetKeyValue(kSettings, "timezone", nullptr, 0, 0);
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
    }
    return -1;
}

extern "C" int TARNZoneSet(const char *szZone) {
    // The lock is taken before the null check, so a null zone still waits for the lock.
    if (TLIBCFileLock(TLIBC_LOCK_TARNINFO | TLIBC_LOCK_EX | TLIBC_LOCK_NB, kSettingsLockSeconds) !=
        0) {
        syslog(LOG_ERR, "%s(%d): lock file failed", kLabel, __LINE__);
        return -1;
    }
    tarnsdk::FileLockHold hold(TLIBC_LOCK_TARNINFO);
    if (szZone == nullptr) {
        syslog(LOG_ERR, "%s(%d): szZone input null", kLabel, __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // A request for Kwajalein installs Fiji; any other name is installed as given.
    const char *szInstalled = std::strcmp(szZone, "Kwajalein") == 0 ? "Fiji" : szZone;
    return tarnsdk::no_throw(-1, [&] { return install_zone(szInstalled); });
}
