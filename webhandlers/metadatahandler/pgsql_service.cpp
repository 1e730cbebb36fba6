#include "pgsql_service.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"
#include "unique_fd.h"

namespace metadata {

namespace {

namespace fs = std::filesystem;

constexpr const char *kVolumeKey = "pgsql_volume";
constexpr const char *kDataKey = "pgsql_data";
constexpr const char *kLinkKey = "pgsql_link";
constexpr int kPathBytes = 4096;

/* A key of the service setting; empty when absent. False when the file cannot be read. */
bool read_key(const char *key, std::string &value) {
    value.clear();
    if (TLIBCFileExist(kServiceConf) != 1) {
        return true;
    }
    char buffer[kPathBytes] = "";
    if (TLIBCFileGetKeyValue(kServiceConf, key, buffer, sizeof(buffer), 0) < 0) {
        return TLIBCErrGet() == TLIBC_ERR_NOT_FOUND;
    }
    value = buffer;
    return true;
}

bool write_key(const char *key, const std::string &value) {
    return TLIBCFileSetKeyValue(kServiceConf, key, value.c_str(), nullptr) >= 0;
}

/* Forces everything written to the file system holding the directory to disk, and the
 * directory's own entries with it. */
bool sync_file_system_of(const std::string &dir) {
    tarnsdk::UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && syncfs(fd.get()) == 0 && fsync(fd.get()) == 0;
}

/* Copies the database directory to a staging directory beside the target, then replaces the
 * target with it in one rename. Nothing of a failed copy stays behind. The copy is on disk
 * before the rename, and the rename before the service is pointed at it: after a power cut the
 * database is whole, in its old place or its new one. */
bool copy_database(const std::string &from, const std::string &to) {
    const std::string staging = to + ".moving";
    std::error_code error;
    fs::remove_all(staging, error);
    fs::create_directories(fs::path(to).parent_path(), error);
    if (error) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return false;
    }
    bool copied = false;
    if (from.empty() || !fs::is_directory(from)) {
        copied = fs::create_directory(staging, error) && !error;
        fs::permissions(staging, fs::perms::owner_all, error);
    } else {
        const char *const argv[] = {"/bin/cp", "-a", from.c_str(), staging.c_str(), nullptr};
        copied = TLIBCExecv("/bin/cp", argv, 1) == 0;
    }
    if (!copied || !sync_file_system_of(staging)) {
        fs::remove_all(staging, error);
        TLIBC_ERR_SET(TLIBC_ERR_NO_SPACE);
        return false;
    }
    fs::remove_all(to, error);
    if (error || (fs::rename(staging, to, error), error)) {
        fs::remove_all(staging, error);
        TLIBC_ERR_SET(TLIBC_ERR_RENAME);
        return false;
    }
    if (!sync_file_system_of(fs::path(to).parent_path())) {
        fs::remove_all(to, error);
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return false;
    }
    return true;
}

} // namespace

std::string share_bin_path(const std::string &volume) {
    return volume + "/@sharebin";
}

std::string pgsql_dir_under(const std::string &binPath) {
    return binPath + "/@database/pgsql";
}

bool pgsql_service_volume(std::string &volume) {
    return read_key(kVolumeKey, volume);
}

std::string pgsql_service_data_dir() {
    std::string dir;
    read_key(kDataKey, dir);
    return dir;
}

bool pgsql_service_link_set(const std::string &dataDir) {
    if (!fs::is_directory(dataDir)) {
        TLIBC_ERR_SET(TLIBC_ERR_NO_SUCH_FILE);
        return false;
    }
    return write_key(kLinkKey, dataDir);
}

int pgsql_service_set(const std::string &volume) {
    std::string link;
    std::string current;
    if (!read_key(kLinkKey, link) || !read_key(kDataKey, current)) {
        return -1;
    }
    const std::string target = link.empty() ? pgsql_dir_under(share_bin_path(volume)) : link;
    if (link.empty() && target != current && !copy_database(current, target)) {
        return -1;
    }
    if (!write_key(kDataKey, target) || !write_key(kVolumeKey, volume)) {
        return -1;
    }
    if (!link.empty() && TLIBCFileRemoveKey(kServiceConf, kLinkKey) < 0) {
        return -1;
    }
    return 0;
}

bool pgsql_service_restore(const std::string &volume, const std::string &dataDir) {
    return write_key(kDataKey, dataDir) && write_key(kVolumeKey, volume) &&
           TLIBCFileRemoveKey(kServiceConf, kLinkKey) >= 0;
}

} // namespace metadata
