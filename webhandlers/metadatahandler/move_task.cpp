/*
 * Reads and writes the key=value progress record of the background move through the SDK's
 * key-value file routines. A task is created as not_ready, finished by writing its result and then
 * its status, polled by its status, and removed.
 */
#include "move_task.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"

namespace metadata {

namespace {

constexpr int kValueBytes = 64;

bool write_key(const char *key, const char *value) {
    if (TLIBCFileSetKeyValue(kMoveTaskFile, key, value, nullptr) < 0) {
        syslog(LOG_ERR, "%s:%d Fail to set [%s] of task metadata [0x%04X %s:%d]", __FILE_NAME__,
               __LINE__, key, TLIBC_ERR_POS_ARGS);
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> move_task_status() {
    // No file means no task; a file whose status key cannot be read gives an empty status, which
    // callers can tell apart from no task.
    if (access(kMoveTaskFile, F_OK) != 0) {
        return std::nullopt;
    }
    char value[kValueBytes] = "";
    if (TLIBCFileGetKeyValue(kMoveTaskFile, "status", value, sizeof(value), 0) < 0) {
        return std::string();
    }
    return std::string(value);
}

bool move_task_create() {
    std::error_code error;
    // The task directory is made when missing, and any leftover record is removed so an earlier
    // result cannot carry into the new task.
    std::filesystem::create_directories(std::filesystem::path(kMoveTaskFile).parent_path(), error);
    move_task_remove();
    return write_key("status", "not_ready");
}

bool move_task_finish(bool succeeded) {
    // The result first: a poll that sees "ready" finds the result in place.
    return write_key("result", succeeded ? "ok" : "failed") && write_key("status", "ready");
}

void move_task_remove() {
    // A record already gone counts as removed; other failures are only logged.
    if (unlink(kMoveTaskFile) != 0 && errno != ENOENT) {
        syslog(LOG_ERR, "%s:%d Fail to remove task metadata", __FILE_NAME__, __LINE__);
    }
}

} // namespace metadata
