// The appliance settings file "/etc/tarninfo.conf": locked writes and the copies of single
// values under "/tmp/".
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "arg_check.h"
#include "file_lock_table.h"
#include "file_stream.h"
#include "file_write_all.h"
#include "str_nothrow.h"
#include "tarnsdk/file.h"
#include "unique_fd.h"

namespace {

// The settings file read by the copy function and written by the setter.
constexpr const char *kSettingsFile = "/etc/tarninfo.conf";
// Each value is written in the form key="value"; for example, key host and value a give host="a".
constexpr const char *kSettingsFormat = "%s=\"%s\"\n";
// Passed to TLIBCFileLock as its wait limit together with the non-blocking flag.
constexpr int kSettingsLockTimeout = 5;

/* A key names a file under "/tmp/": it must stay one plain file name. */
bool usable_as_file_name(const char *szKey) {
    // Rejects the empty name, ".", "..", and any name with a slash, so "/tmp/" plus the key names
    // a file directly in "/tmp/". For example, "../etc/x" is refused.
    std::string_view key(szKey);
    return !key.empty() && key != "." && key != ".." && key.find('/') == std::string_view::npos;
}

} // namespace

extern "C" {

// Returns 0 only when the write reported 1 and the lock release succeeded. If the lock cannot be
// taken, -1 is returned before the file is touched.
int TLIBCINFOSetKeyValue(const char *szKey, const char *szValue) {
    if (TLIBC_ARG_INVALID(((void *)0) != szKey, szKey) ||
        TLIBC_ARG_INVALID(((void *)0) != szValue, szValue)) {
        return -1;
    }
    if (TLIBCFileLock(TLIBC_LOCK_TARNINFO | TLIBC_LOCK_EX | TLIBC_LOCK_NB, kSettingsLockTimeout) !=
        0) {
        return -1;
    }
    // The hold is created only after the lock was taken. release() is called explicitly so that
    // its result counts toward the return value.
    tarnsdk::FileLockHold hold(TLIBC_LOCK_TARNINFO);
    int written = TLIBCFileSetKeyValue(kSettingsFile, szKey, szValue, kSettingsFormat);
    int released = hold.release();
    return written == 1 && released == 0 ? 0 : -1;
}

int TLIBCINFOCopyKeyValToTmp(const char *szKey) {
    if (TLIBC_ARG_INVALID(((void *)0) != szKey, szKey) ||
        TLIBC_ARG_INVALID(usable_as_file_name(szKey), szKey)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        // A missing key (0) and a read error (-1) both end here. A value that needs more than 64
        // bytes fails as too small, and nothing is written.
        char value[64];
        if (TLIBCFileGetKeyValue(kSettingsFile, szKey, value, sizeof(value), 0) <= 0) {
            return -1;
        }
        // Writing to a temporary name and then renaming means a reader of the target sees either
        // the old content or the complete new one, since rename replaces it in one step within
        // "/tmp/".
        const std::string temporary = std::string("/tmp/") + szKey + ".tmp";
        const std::string target = std::string("/tmp/") + szKey;
        // A fixed name in a shared directory: never follow a link planted there.
        tarnsdk::UniqueFd fd(
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd) {
            TLIBC_LOG_ERR("failed to create/truncate file %s", temporary.c_str());
            return -1;
        }
        // Close is checked because it can report a deferred write error. On any failure, the
        // temporary file is removed and the target keeps its old content.
        if (!tarnsdk::write_all(fd.get(), value) || fd.close() != 0) {
            TLIBC_LOG_ERR("failed to write %s to file %s", value, temporary.c_str());
            unlink(temporary.c_str());
            return -1;
        }
        if (std::rename(temporary.c_str(), target.c_str()) != 0) {
            TLIBC_LOG_ERR("failed to rename %s to %s", temporary.c_str(), target.c_str());
            unlink(temporary.c_str());
            return -1;
        }
        return 0;
    });
}

// Reads the first line, at most cbBuf - 1 bytes, and keeps its line end when it fits. It returns 0
// also for an empty file, leaving "". A missing file gives -1.
int TLIBCINFOGetKeyValFromTmp(char *szBuf, int cbBuf, const char *szKey) {
    if (TLIBC_ARG_INVALID(((void *)0) != szBuf, szBuf) || TLIBC_ARG_INVALID(0 < cbBuf, cbBuf) ||
        TLIBC_ARG_INVALID(((void *)0) != szKey, szKey) ||
        TLIBC_ARG_INVALID(usable_as_file_name(szKey), szKey)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        const std::string path = std::string("/tmp/") + szKey;
        tarnsdk::UniqueFile file(std::fopen(path.c_str(), "re"));
        if (!file) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return -1;
        }
        // Cleared first, so an empty or failed read leaves an empty string rather than the
        // buffer's earlier contents.
        szBuf[0] = '\0';
        if (std::fgets(szBuf, cbBuf, file.get()) == nullptr) {
            szBuf[0] = '\0';
        }
        return 0;
    });
}

} // extern "C"
