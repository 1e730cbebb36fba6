// Network backup destinations of old releases: every folder below a shared folder that the
// archive database of a destination lists gets a marker, so that the backup rebuilds its metadata.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "szlist_block.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/share.h"
#include "tarnsdk/share_path.h"
#include "tarnsdk/str.h"
#include "tarnsdk/volume.h"
#include "unique_fd.h"
#include "updater_lib_later_steps.h"

namespace {

constexpr const char *kBackupInfoDb = "tarnbkpinfo.db";
constexpr const char *kArchiveDb = "_Tarn_NetShareArchive.db";
constexpr const char *kArchiveQuery = "select * from share_archive_tb;";
constexpr const char *kMetaMarker = ".MetaUpdate";
constexpr mode_t kMetaMarkerMode = 0777;

struct DirClose {
    void operator()(DIR *pDir) const { closedir(pDir); }
};
struct DbClose {
    void operator()(sqlite3 *pDb) const { sqlite3_close(pDb); }
};
struct StatementFinalize {
    void operator()(sqlite3_stmt *pStatement) const { sqlite3_finalize(pStatement); }
};
struct TextFree {
    void operator()(char *szText) const { free(szText); }
};

bool has_status(const std::string &path, mode_t type) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

/* The database rows and the folders of a destination come from outside: a marker is only made
 * where the folder, with every link resolved, still lies below the destination, and never
 * through a link of its own name. */
bool stays_inside(const std::string &destination, const std::string &marker) {
    char szDestination[PATH_MAX];
    char szFolder[PATH_MAX];
    const std::string folder = marker.substr(0, marker.rfind('/'));
    // A folder that does not exist is left to the touch, which fails on it.
    if (realpath(destination.c_str(), szDestination) == nullptr ||
        realpath(folder.c_str(), szFolder) == nullptr) {
        return true;
    }
    if (!std::string_view(szFolder).starts_with(std::string(szDestination) + "/")) {
        return false;
    }
    struct stat st {};
    return lstat(marker.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

/* chmod() on the marker itself, never on what a link put there meanwhile points to. */
int chmod_marker(const char *szMarker) {
    tarnsdk::UniqueFd fd(open(szMarker, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return fd ? fchmod(fd.get(), kMetaMarkerMode) : -1;
}

/* Marks the copy of one archived folder in destination D of a shared folder. False when the
 * folder names a place that cannot be marked. */
bool mark_archived_folder(const char *szSharePath, const char *szDest, const char *szArchived) {
    char szVolume[TLIB_VOLUME_ROOT_MAX];
    char szShare[TARN_SHARE_NAME_MAX];
    if (TARNShareNamePathGet(szArchived, szVolume, sizeof(szVolume), szShare, sizeof(szShare)) !=
        0) {
        TLIBC_LOG_ERR("Fail to invoke TARNShareNamePathGet()");
        return false;
    }
    const char *szRest = szArchived + strlen(szVolume) + 1;
    // A shared folder itself is not marked, only the folders below one.
    if (strchr(szRest, '/') == nullptr) {
        return true;
    }
    size_t cbMarker = 0;
    std::unique_ptr<char, TextFree> marker(TLIBCStrGet(nullptr, &cbMarker, nullptr, "%s/%s/%s/%s",
                                                       szSharePath, szDest, szRest, kMetaMarker));
    if (!marker) {
        TLIBC_LOG_ERR("Fail to invoke TLIBCStrGet()");
        return false;
    }
    if (!stays_inside(std::string(szSharePath) + "/" + szDest, marker.get())) {
        TLIBC_LOG_ERR("Skip archived folder outside its destination (%s)", marker.get());
        return false;
    }
    if (TLIBCFileTouch(marker.get()) != 0) {
        TLIBC_LOG_ERR("Fail to invoke TLIBCFileTouch() (%s) (%d)(%s)", marker.get(), errno,
                      strerror(errno));
        return false;
    }
    if (chmod_marker(marker.get()) != 0) {
        TLIBC_LOG_ERR("Fail to invoke chmod() (%s) (%d)(%s)", marker.get(), errno, strerror(errno));
        return false;
    }
    return true;
}

/* Walks the archive database of destination D. False when it cannot be read at all. */
bool mark_destination(const char *szSharePath, const char *szDest, const std::string &database) {
    sqlite3 *pOpened = nullptr;
    const int opened = sqlite3_open_v2(database.c_str(), &pOpened, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, DbClose> db(pOpened);
    if (opened != SQLITE_OK) {
        TLIBC_LOG_ERR("Fail to open backup database (%s)", database.c_str());
        return false;
    }
    sqlite3_stmt *pPrepared = nullptr;
    const int prepared = sqlite3_prepare_v2(db.get(), kArchiveQuery, -1, &pPrepared, nullptr);
    std::unique_ptr<sqlite3_stmt, StatementFinalize> statement(pPrepared);
    if (prepared != SQLITE_OK) {
        TLIBC_LOG_ERR("Fail to query archive database");
        return false;
    }
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const auto *szArchived =
            reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
        if (szArchived == nullptr || !mark_archived_folder(szSharePath, szDest, szArchived)) {
            TLIBC_LOG_ERR("Fail to mark folder base backup");
        }
    }
    if (stepped != SQLITE_DONE) {
        syslog(LOG_ERR, "%s:%d sqlite3_step: [%d] %s\n", __FILE_NAME__, __LINE__, stepped,
               sqlite3_errmsg(db.get()));
    }
    return true;
}

/* Every destination folder of one shared folder that holds a network backup archive. */
void mark_share(const char *szName) {
    TARN_SHARE share{};
    if (TARNShareGet(szName, &share) != 0 || share.szPath[0] == '\0') {
        TLIBC_LOG_ERR("Fail to get share path (%s)", szName);
        return;
    }
    std::unique_ptr<DIR, DirClose> dir(opendir(share.szPath));
    if (!dir) {
        TLIBC_LOG_ERR("Fail to open folder (%s) (%m)", share.szPath);
        return;
    }
    while (const dirent *pEntry = readdir(dir.get())) {
        const std::string_view dest = pEntry->d_name;
        if (dest == "." || dest == "..") {
            continue;
        }
        const std::string folder = std::string(share.szPath) + "/" + pEntry->d_name;
        const std::string database = folder + "/@app/" + kArchiveDb;
        if (!has_status(folder, S_IFDIR) || !has_status(folder + "/" + kBackupInfoDb, S_IFREG) ||
            !has_status(database, S_IFREG)) {
            continue;
        }
        if (!mark_destination(share.szPath, pEntry->d_name, database)) {
            TLIBC_LOG_ERR("Fail to check folder base backup");
        }
    }
}

} // namespace

extern "C" int UpdateShareArchiveMeta(void) {
    tarnsdk::SzListOwner shares(TLIBCSzListAlloc(0));
    if (shares.get() == nullptr) {
        TLIBC_LOG_ERR("Out of memory");
        TLIBC_LOG_ERR("Fail to update folder base metadata");
        return -1;
    }
    if (TARNShareEnum(shares.address()) < 0) {
        TLIBC_LOG_ERR("Fail to enum share folder");
        TLIBC_LOG_ERR("Fail to update folder base metadata");
        return -1;
    }
    for (int i = 0; const char *szName = TLIBCSzListGet(shares.get(), i); ++i) {
        mark_share(szName);
    }
    return 0;
}
