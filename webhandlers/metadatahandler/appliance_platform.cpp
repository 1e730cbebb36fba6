/*
 * Implements the metadata platform on the appliance through the share, file and process libraries
 * and the local file system. ListShares and SetIndexed hold ShareLock, which keeps the share
 * store's lock for its own lifetime. ListShares feeds ShareOfVolume, and volume_root reduces each
 * share path to its volume root. Settings are read from /etc/tarninfo.conf. The database move goes
 * to the progress-task and database-move helpers, and StartMove creates the task before it starts
 * the background process.
 */
#include "appliance_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "database_move.h"
#include "metadata_store.h"
#include "move_task.h"
#include "pgsql_service.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"
#include "tarnsdk/share.h"
#include "tarnsdk/volume.h"

namespace metadata {

namespace {

constexpr const char *kInfoConf = "/etc/tarninfo.conf";
constexpr const char *kPackageDir = "/usr/tarn/pkg";
constexpr const char *kPackagePidDir = "/var/run/pkg";
constexpr unsigned long kUsesDatabase = 0x10;
constexpr const char *kIndexQueue = "/usr/tarn/var/index/queue";
constexpr unsigned int kIndexedFlag = 0x20;
constexpr int kShareLockTimeout = 5;
// This is the size of the buffer that GetSetting reads one value into, terminator included.
constexpr int kSettingBytes = 1024;

/* The share store's lock, taken for the life of the object. */
class ShareLock {
  public:
    // held_ records whether the lock call succeeded, so the destructor releases only a lock that
    // was actually taken. The caller's mode bits are combined with TLIBC_LOCK_SMB.
    explicit ShareLock(unsigned int operation)
        : held_(TLIBCFileLock(TLIBC_LOCK_SMB | operation, kShareLockTimeout) >= 0) {}
    ~ShareLock() {
        if (held_) {
            TLIBCFileUnlock(TLIBC_LOCK_SMB);
        }
    }
    // Copies are deleted so that two destructors cannot release the same lock twice.
    ShareLock(const ShareLock &) = delete;
    ShareLock &operator=(const ShareLock &) = delete;
    bool held() const { return held_; }

  private:
    bool held_;
};

// This deleter frees the share-name list on every return from ListShares, including the early
// returns inside the loop.
struct SzListFree {
    void operator()(PTLIBSZLIST list) const { TLIBCSzListFree(list); }
};

// Returns an empty string when the path cannot be parsed into a volume, and callers treat empty as
// meaning no volume.
std::string volume_root(const std::string &path) {
    TLIBVOLUME_ROOT root{};
    return VolumePathParseEx(path.c_str(), &root) < 0 ? std::string() : std::string(root.szRoot);
}

bool read_share(const std::string &name, TARN_SHARE &share) {
    return TARNShareGet(name.c_str(), &share) >= 0;
}

/* TLIBTarnIndexAdd: queues one request for the indexing service. */
bool index_add(const char *action, int kind) {
    std::error_code error;
    // Creates the queue's parent directory first. If that fails, the failure shows up as the open
    // below failing.
    std::filesystem::create_directories(std::filesystem::path(kIndexQueue).parent_path(), error);
    // With O_APPEND each write lands at the end of the file. The file is created with mode 0644
    // when it is absent.
    const int fd = open(kIndexQueue, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return false;
    }
    // Example: action "delete" with kind 9 appends the line "delete 9" followed by a newline.
    const std::string line = std::string(action) + " " + std::to_string(kind) + "\n";
    // A short write counts as failure, and the descriptor is closed either way.
    const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    return written;
}

} // namespace

bool AppliancePlatform::ServiceRunning() {
    return TLIBCIsProcAlive("postgres") == 1;
}

bool AppliancePlatform::ServiceVolume(std::string &volume) {
    return pgsql_service_volume(volume);
}

bool AppliancePlatform::ListShares(std::vector<ShareRecord> &shares) {
    // Takes the lock in shared mode with TLIBC_LOCK_NB. If the lock is not held, no list is read
    // and the method returns false.
    ShareLock lock(TLIBC_LOCK_SH | TLIBC_LOCK_NB);
    if (!lock.held()) {
        return false;
    }
    PTLIBSZLIST raw = TLIBCSzListAlloc(0);
    // The list is freed by hand on this path, because the unique_ptr takes ownership only after a
    // successful enumeration.
    if (raw == nullptr || TARNShareEnum(&raw) < 0) {
        TLIBCSzListFree(raw);
        return false;
    }
    std::unique_ptr<TLIBSZLIST, SzListFree> names(raw);
    shares.clear();
    // One failed share read ends the listing with false and leaves shares only partly filled.
    for (int i = 0; i < static_cast<int>(names->nItem); ++i) {
        TARN_SHARE share{};
        if (!read_share(TLIBCSzListGet(names.get(), i), share)) {
            return false;
        }
        // indexed is the 0x20 status bit. volume is the parsed root of the path, which LoadShares
        // compares with the path itself.
        shares.push_back(ShareRecord{share.szName, share.szPath, (share.status & kIndexedFlag) != 0,
                                     volume_root(share.szPath)});
    }
    return true;
}

bool AppliancePlatform::ShareOfVolume(const std::string &volume, std::string &share,
                                      bool &notFound) {
    std::vector<ShareRecord> shares;
    if (!ListShares(shares)) {
        return false;
    }
    // Uses an exact string match on the share path, and the first matching share in enumeration
    // order wins.
    for (const ShareRecord &record : shares) {
        if (record.path == volume) {
            share = record.name;
            return true;
        }
    }
    // notFound is only ever set here, never cleared, so callers must initialise it. A listing
    // failure returns false and leaves notFound untouched.
    notFound = true;
    return false;
}

bool AppliancePlatform::ShareExists(const std::string &share, std::string &volume) {
    TARN_SHARE record{};
    if (!read_share(share, record)) {
        return false;
    }
    // A share whose path yields no volume root counts as not existing.
    volume = volume_root(record.szPath);
    return !volume.empty();
}

bool AppliancePlatform::VolumeUsable(const std::string &volume, bool &usable) {
    // A volume is usable when a file system is mounted on it.
    struct stat own {};
    struct stat parent {};
    // A mount point sits on a different device from the directory above it. For example, a volume
    // on device A under a parent on device B is usable, while an unmounted directory shares its
    // parent's device.
    if (stat(volume.c_str(), &own) != 0 || stat((volume + "/..").c_str(), &parent) != 0) {
        // Returns false only when either stat call fails, and usable is then left as the caller
        // set it.
        return false;
    }
    usable = S_ISDIR(own.st_mode) && own.st_dev != parent.st_dev;
    return true;
}

bool AppliancePlatform::DatabaseFound(const std::string &share) {
    std::string volume;
    if (!ShareExists(share, volume)) {
        syslog(LOG_ERR, "%s:%d Fail to get share bin path from [%s]", __FILE_NAME__, __LINE__,
               share.c_str());
        return false;
    }
    return access(pgsql_dir_under(share_bin_path(volume)).c_str(), F_OK) == 0;
}

bool AppliancePlatform::HasFreeSizeForStore(const std::string &volume) {
    return AvailableBytes(volume) >= kMinStoreBytes;
}

std::uint64_t AppliancePlatform::AvailableBytes(const std::string &volume) {
    struct statvfs info {};
    if (statvfs(volume.c_str(), &info) != 0) {
        return 0;
    }
    // Counts the bytes free to unprivileged users: f_bavail blocks times the fragment size. For
    // example, 1000 blocks of 4096 bytes give 4096000. A failing statvfs reports 0 bytes.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

bool AppliancePlatform::VolumeUuid(const std::string &volume, std::string &uuid) {
    char buffer[kUuidBytes] = "";
    // An empty value counts as missing, just like a failed lookup.
    if (TLIBCFileGetKeyValue(kVolumeUuidMap, volume.c_str(), buffer, sizeof(buffer), 0) <= 0 ||
        buffer[0] == '\0') {
        return false;
    }
    uuid = buffer;
    return true;
}

bool AppliancePlatform::SetIndexed(const std::string &share, bool indexed) {
    ShareLock lock(TLIBC_LOCK_EX);
    TARN_SHARE record{};
    // The read-modify-write happens under the exclusive lock, so no other locker can change the
    // record between the read and TARNShareSet.
    if (!lock.held() || !read_share(share, record)) {
        return false;
    }
    // Only bit 0x20 changes, and every other status bit is written back exactly as it was read.
    record.status = indexed ? record.status | kIndexedFlag : record.status & ~kIndexedFlag;
    return TARNShareSet(&record) >= 0;
}

bool AppliancePlatform::CleanOffline() {
    return index_add("delete", 9);
}

bool AppliancePlatform::GetSetting(const std::string &key, std::string &value) {
    char buffer[kSettingBytes] = "";
    // A result of 0 or less counts as failure, and value is then left unchanged.
    if (TLIBCFileGetKeyValue(kInfoConf, key.c_str(), buffer, sizeof(buffer), 0) <= 0) {
        return false;
    }
    value = buffer;
    return true;
}

bool AppliancePlatform::SetSetting(const std::string &key, const std::string &value) {
    if (TLIBCINFOSetKeyValue(key.c_str(), value.c_str()) < 0) {
        syslog(LOG_ERR, "%s:%d Fail to set [%s] = [%s] to /etc/tarninfo.conf", __FILE_NAME__,
               __LINE__, key.c_str(), value.c_str());
        return false;
    }
    return true;
}

MoveTask AppliancePlatform::MoveTaskState() {
    const std::optional<std::string> status = move_task_status();
    if (!status) {
        return MoveTask::None;
    }
    // Any status text other than "ready" counts as a move that is still running.
    return *status == "ready" ? MoveTask::Ready : MoveTask::Running;
}

void AppliancePlatform::RemoveMoveTask() {
    move_task_remove();
}

bool AppliancePlatform::StartMove(const MovePlan &plan) {
    // The task exists before the process starts, so a poll right after the request already sees
    // it. If the start fails, the task is removed so that no leftover task reads as Running and
    // blocks later moves.
    if (!move_task_create()) {
        return false;
    }
    if (!spawn_database_move(plan)) {
        move_task_remove();
        return false;
    }
    return true;
}

bool AppliancePlatform::StopService() {
    return stop_database();
}

bool AppliancePlatform::DependentPackages(std::vector<std::string> &names) {
    std::error_code error;
    // A missing package directory means there are no packages, which counts as success.
    std::filesystem::directory_iterator entries(kPackageDir, error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory) {
            return true;
        }
        syslog(LOG_ERR, "%s:%d Fail to init pkg manager\n", __FILE_NAME__, __LINE__);
        return false;
    }
    for (const std::filesystem::directory_entry &entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string info = entry.path().string() + "/INFO";
        char flags[32] = "";
        // Entries that are not directories, or that have no readable flags value, are skipped.
        if (!entry.is_directory(error) ||
            TLIBCFileGetKeyValue(info.c_str(), "flags", flags, sizeof(flags), 0) <= 0) {
            continue;
        }
        const std::string pidFile = std::string(kPackagePidDir) + "/" + name + ".pid";
        // flags is parsed as hexadecimal. For example, "13" gives 0x13, which includes 0x10, while
        // "2f" gives 0x2f, which does not.
        if ((std::strtoul(flags, nullptr, 16) & kUsesDatabase) != 0 &&
            TLIBCProcAliveByPidFile(pidFile.c_str()) == 1) {
            names.push_back(name);
        }
    }
    // Names are appended to whatever the vector already holds, and the result is sorted so the
    // order does not depend on directory order.
    std::sort(names.begin(), names.end());
    return true;
}

bool AppliancePlatform::DatabaseProcessRuns() {
    return TLIBCIsProcAlive("postgres") == 1;
}

} // namespace metadata
