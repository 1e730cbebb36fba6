// Path tests and directory listing: TLIBCFileExist, TLIBCFileCheckDir, TLIBCFileEnumDir,
// TLIBCFileTouch.
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "arg_check.h"
#include "file_line_match.h"
#include "str_nothrow.h"
#include "tarnsdk/file.h"
#include "unique_dir.h"
#include "unique_fd.h"

extern "C" {

// Returns 1 only when stat, which follows symbolic links, finds a regular file. A directory,
// device, missing path or null path all give 0, so 0 does not tell an error from a non-file.
int TLIBCFileExist(const char *szPath) {
    if (TLIBC_ARG_INVALID(((void *)0) != szPath, szPath)) {
        return 0;
    }
    struct stat status {};
    return stat(szPath, &status) == 0 && S_ISREG(status.st_mode) ? 1 : 0;
}

int TLIBCFileCheckDir(const char *szPath) {
    // Only an absolute path other than "/" itself is accepted. A relative path, "/" alone or null
    // logs a parameter error and returns 0, the same value as "not a directory".
    if (szPath == nullptr || szPath[0] != '/' || szPath[1] == '\0') {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        TLIBC_LOG_ERR("Parameters error. " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
        return 0;
    }
    struct stat status {};
    return stat(szPath, &status) == 0 && S_ISDIR(status.st_mode) ? 1 : 0;
}

// Appends the bare names of matching entries to the caller's existing list, not full paths. It
// returns the list's item count afterwards, and that count includes items already there. For
// example, a list of 2 items plus 3 matching entries returns 5.
int TLIBCFileEnumDir(const char *szDir, const char *szPattern, PTLIBSZLIST *ppList, int flags) {
    if (TLIBC_ARG_INVALID(((void *)0) != szDir, szDir) ||
        TLIBC_ARG_INVALID(((void *)0) != ppList, ppList) ||
        TLIBC_ARG_INVALID(((void *)0) != *ppList, *ppList) ||
        TLIBC_ARG_INVALID(0 <= flags, flags)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::UniqueDir dir(opendir(szDir));
        if (!dir) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return -1;
        }
        // Flags with neither type bit select both kinds, so flags 0 lists directories and regular
        // files alike.
        if ((flags & (TLIBC_MATCH_DIR | TLIBC_MATCH_FILE)) == 0) {
            flags |= TLIBC_MATCH_DIR | TLIBC_MATCH_FILE;
        }
        std::unique_ptr<tarnsdk::LineMatcher> matcher;
        if (szPattern != nullptr) {
            // The matcher gets the flags after the type bits were added. Without a pattern, every
            // entry of a kept type is listed.
            matcher = std::make_unique<tarnsdk::LineMatcher>(szPattern, flags);
        }
        std::string path;
        // Entries arrive in readdir order, and nothing sorts them.
        while (const struct dirent *entry = readdir(dir.get())) {
            const char *name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
                continue;
            }
            // One path buffer is reused for every entry. stat follows links, so a link to a
            // directory counts as a directory. An entry that vanishes or cannot be stat'ed is
            // skipped silently.
            path.assign(szDir).append("/").append(name);
            struct stat status {};
            if (stat(path.c_str(), &status) != 0) {
                continue;
            }
            bool kept = (S_ISDIR(status.st_mode) && (flags & TLIBC_MATCH_DIR) != 0) ||
                        (S_ISREG(status.st_mode) && (flags & TLIBC_MATCH_FILE) != 0);
            if (!kept || (matcher && !matcher->matches(name))) {
                continue;
            }
            // A failed push ends the listing with -1. Names pushed before the failure stay in the
            // caller's list.
            if (TLIBCSzListPush(ppList, name) < 0) {
                return -1;
            }
        }
        return static_cast<int>((*ppList)->nItem);
    });
}

int TLIBCFileTouch(const char *szPath) {
    if (szPath == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat status {};
    // An existing regular file is left untouched, and its times are not updated. Any other
    // existing path goes on to open(); a directory fails there and gives -1.
    if (stat(szPath, &status) == 0 && S_ISREG(status.st_mode)) {
        return 0;
    }
    // No truncation (a file may appear meanwhile) and no wait on a FIFO.
    tarnsdk::UniqueFd fd(open(szPath, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd) {
        TLIBC_LOG_ERR("file exist: %s, errno=%m", szPath);
        return -1;
    }
    // The descriptor closes when fd leaves scope. A new file is created empty with mode 0666 less
    // the umask.
    return 0;
}

} // extern "C"
