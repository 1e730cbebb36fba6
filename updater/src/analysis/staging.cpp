// Staging of the system archive: decompressed onto the volume when it has room for the unpacked
// size, otherwise moved there as it is; then the optional packages and index database.
#include "staging.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "progress.h"
#include "run_settings.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"
#include "updater_execute.h"
#include "xz_extract.h"

namespace {

constexpr long long kSlackKiB = 10240;

std::string join(const char *szDir, const char *szName) {
    return std::string(szDir) + "/" + szName;
}

bool exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

/* Only a regular file is an archive: a FIFO, device or socket under its name would stall the
 * decompression, so it counts as no archive at all. */
bool is_regular_file(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool should_decompress(const UPDTPatchVersion &patch, bool decompressFlag) {
    if (decompressFlag) {
        return true;
    }
    long long total = 0;
    if (__builtin_add_overflow(patch.extractsize, patch.packageextractsize, &total) ||
        __builtin_add_overflow(total, patch.indexdbextractsize, &total) ||
        __builtin_add_overflow(total, kSlackKiB, &total)) {
        // Sizes beyond any volume: the archive can only be moved.
        TLIBC_LOG_ERR("Bad parameters %lld", total);
        return false;
    }
    total -= kSlackKiB;
    if (total <= 0) {
        TLIBC_LOG_ERR("Bad parameters %lld", total);
        return false;
    }
    struct statfs st {};
    if (statfs(gszVolumePath, &st) != 0) {
        TLIBC_LOG_ERR("Failed to statfs %s [%m]", gszVolumePath);
        return false;
    }
    unsigned long long available = static_cast<unsigned long long>(st.f_bsize) * st.f_bavail / 1024;
    unsigned long long required = static_cast<unsigned long long>(total + kSlackKiB);
    if (available >= required) {
        return true;
    }
    TLIBC_LOG_ERR("Require %llu KB > free space %llu KB", required, available);
    return false;
}

bool move_archive() {
    TLIBC_LOG_ERR("Move hda1.tgz to TarnUpgrade.tar.gz");
    std::string source = join(gszUpdaterPath, "hda1.tgz");
    std::string target = join(gszVolumePath, "TarnUpgrade.tar.gz");
    const char *const argv[] = {"/bin/mv", "-f", source.c_str(), target.c_str(), nullptr};
    if (UPDTExecuteArgv(argv) != 0) {
        TLIBC_LOG_ERR("UPDTExecute(%s) fail.", "/bin/mv");
        return false;
    }
    return true;
}

void move_optional(const char *szName, const char *szStagedName) {
    std::string source = join(gszUpdaterPath, szName);
    if (!exists(source)) {
        return;
    }
    std::string target = join(gszVolumePath, szStagedName);
    const char *const argv[] = {"/bin/mv", "-f", source.c_str(), target.c_str(), nullptr};
    if (UPDTExecuteArgv(argv) != 0) {
        TLIBC_LOG_ERR("mv %s to %s/%s fail.", szName, gszVolumePath, szStagedName);
    }
}

void remove_staged_file(const char *szName) {
    std::string path = join(gszVolumePath, szName);
    if (exists(path) && unlink(path.c_str()) != 0) {
        TLIBC_LOG_ERR("unlink %s fail [%m]", path.c_str());
    }
}

int clean_up() {
    remove_staged_file("TarnUpgrade.tar");
    remove_staged_file("TarnUpgrade.tar.gz");
    std::string packages = join(gszVolumePath, "TarnUpgradePackages");
    if (exists(packages) && TLIBCExec("/bin/rm", "-rf", packages.c_str(), nullptr, nullptr) != 0) {
        TLIBC_LOG_ERR("remove %s fail [%m]", packages.c_str());
    }
    TLIBC_LOG_ERR("Fail to move/extract hda1 and packages!!");
    return UPDT_ERR_STAGING;
}

/* What an earlier run left under the staged names goes first: "mv -f" would move the new
 * packages folder into an old one of the same name, and a stale archive would sit beside the new
 * one. */
void remove_leftovers() {
    std::vector<std::string> paths;
    for (const char *szName : {"TarnUpgrade.tar", "TarnUpgrade.tar.gz", "TarnUpgradePackages",
                               "TarnUpgradeIndexdb.tgz"}) {
        std::string path = join(gszVolumePath, szName);
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) {
            TLIBC_LOG_ERR("remove %s left by an earlier update", path.c_str());
            paths.push_back(std::move(path));
        }
    }
    if (paths.empty()) {
        return;
    }
    std::vector<const char *> argv = {"/bin/rm", "-rf", "--"};
    for (const std::string &path : paths) {
        argv.push_back(path.c_str());
    }
    argv.push_back(nullptr);
    if (UPDTExecuteArgv(argv.data()) != 0) {
        TLIBC_LOG_ERR("UPDTExecute(%s) fail.", "/bin/rm");
    }
}

} // namespace

extern "C" int UPDTStage(const UPDTPatchVersion *pPatch, int decompress) {
    remove_leftovers();
    std::string archive = join(gszUpdaterPath, "hda1.tgz");
    if (is_regular_file(archive)) {
        bool staged = false;
        if (should_decompress(*pPatch, decompress != 0)) {
            TLIBC_LOG_ERR("Decompress hda1.tgz to TarnUpgrade.tar");
            staged = UPDTExtractWithProgress(archive.c_str(),
                                             join(gszVolumePath, "TarnUpgrade.tar").c_str(),
                                             pPatch->extractsize) == 0;
        } else {
            staged = move_archive();
        }
        if (!staged) {
            return clean_up();
        }
    }
    UPDTSetProgress(UPDT_PHASE_STAGING, 70);
    move_optional("packages", "TarnUpgradePackages");
    move_optional("indexdb.tgz", "TarnUpgradeIndexdb.tgz");
    if (!gUbifsRoot && !TLIBCConfIsMinidock()) {
        UPDTBackupSystemImages();
    }
    return UPDT_OK;
}
