#include "version_check.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "run_settings.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "update_log.h"
#include "update_message.h"

namespace {

constexpr const char *kSysInfoFile = "/etc.defaults/tarninfo.conf";
constexpr const char *kSysVersionFile = "/etc.defaults/VERSION";
constexpr const char *kPatchVersionFile = "VERSION";

constexpr const char *kMsgUpgradeTo22 = "Please upgrade to HXM 2.2 first.";
constexpr const char *kMsgUpgradeTo40 = "Please upgrade to HXM 4.0 first.";

/* Installed releases up to 2.0 must go to 2.2 first, those below 4.0 to 4.0 first; a major
 * version below 2 or a release number below 100 is never valid. */
constexpr int32_t kVersionNeeds22 = 200;
constexpr int32_t kVersionNeeds40 = 400;
constexpr int32_t kLowestMajor = 2;
constexpr int32_t kLowestVersion = 100;

/* Longest values kept of each key; longer ones are cut. */
constexpr size_t kVersionPartMax = 4;
constexpr size_t kBuildPhaseMax = 16;
constexpr size_t kBuildNumberMax = 8;
constexpr size_t kSizeMax = 127;

/* One version key of a file, the length its value is cut to, and what its absence logs. */
struct VersionKey {
    const char *szKey;
    size_t cchMax;
    const char *szMissing;
};

/* Keys of the installed system's VERSION file, in reading order. */
enum { kSysMajor, kSysMinor, kSysPhase, kSysBuild, kSysKeyCount };
constexpr VersionKey kSysKeys[kSysKeyCount] = {
    {"majorversion", kVersionPartMax, "major version"},
    {"minorversion", kVersionPartMax, "minor version"},
    {"buildphase", kBuildPhaseMax, "buildphase"},
    {"buildnumber", kBuildNumberMax, "buildnumber"},
};

/* Keys of a package's VERSION file after "unique", in reading order. */
enum {
    kPatchMajor,
    kPatchMinor,
    kPatchPhase,
    kPatchBuild,
    kPatchExtract,
    kPatchPackages,
    kPatchIndexDb,
    kPatchKeyCount
};
constexpr VersionKey kPatchKeys[kPatchKeyCount] = {
    {"majorversion", kVersionPartMax, "Fail to read new major version"},
    {"minorversion", kVersionPartMax, "Fail to read new minor version"},
    {"buildphase", kBuildPhaseMax, "Fail to read new build phase"},
    {"buildnumber", kBuildNumberMax, "Fail to read new build number"},
    {"extractsize", kSizeMax, "Fail to get patch size"},
    {"packageextractsize", kSizeMax, "Fail to get package size"},
    {"indexdbextractsize", kSizeMax, "Fail to get indexdb size"},
};

std::string join_path(const char *szDir, const char *szName) {
    return std::string(szDir) + "/" + szName;
}

/* The key's value cut to cchMax characters, or nothing when the file yields no value. The value
 * is read whole first: the reader refuses a buffer that is too small rather than cutting. */
std::optional<std::string> read_value(const std::string &path, const char *szKey, size_t cchMax) {
    // A FIFO, device or socket under the name would stall the reader: it counts as unreadable.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    int cbValue = TLIBCFileGetKeyValue(path.c_str(), szKey, nullptr, 0, 0);
    if (cbValue <= 0) {
        return std::nullopt;
    }
    std::unique_ptr<char[]> value(new (std::nothrow) char[static_cast<size_t>(cbValue)]);
    if (!value || TLIBCFileGetKeyValue(path.c_str(), szKey, value.get(), cbValue, 0) <= 0) {
        return std::nullopt;
    }
    return std::string(value.get(), strnlen(value.get(), cchMax));
}

/* Reads the keys in order into texts; on the first without a value, its index. */
template <size_t N>
std::optional<size_t> read_values(const std::string &path, const VersionKey (&keys)[N],
                                  std::string (&texts)[N]) {
    for (size_t i = 0; i < N; ++i) {
        std::optional<std::string> value = read_value(path, keys[i].szKey, keys[i].cchMax);
        if (!value) {
            return i;
        }
        texts[i] = std::move(*value);
    }
    return std::nullopt;
}

/* Leading base-10 number of a text; text without one is 0. Out-of-range values saturate. */
int64_t to_int64(const std::string &text) {
    return strtoll(text.c_str(), nullptr, 10);
}

int32_t to_int32(const std::string &text) {
    return static_cast<int32_t>(std::clamp<int64_t>(to_int64(text), INT32_MIN, INT32_MAX));
}

int32_t version_number(int32_t major, int32_t minor) {
    int64_t version = int64_t{major} * 100 + minor % 100;
    return static_cast<int32_t>(std::clamp<int64_t>(version, INT32_MIN, INT32_MAX));
}

bool is_valid_release(int32_t buildnumber, int32_t version) {
    return buildnumber != 0 && version >= kLowestVersion;
}

void copy_unique(char (&unique)[UPDT_UNIQUE_MAX + 1], const std::string &value) {
    unique[value.copy(unique, UPDT_UNIQUE_MAX)] = '\0';
}

/* A model identifier of a record as text, safe even without its terminator. */
std::string unique_text(const char (&unique)[UPDT_UNIQUE_MAX + 1]) {
    return std::string(unique, strnlen(unique, UPDT_UNIQUE_MAX));
}

/* The VERSION file of a package must be a non-empty regular file that its owner may read. */
bool is_readable_version_file(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_size > 0 &&
           (st.st_mode & (S_IFMT | S_IRUSR)) == (S_IFREG | S_IRUSR);
}

} // namespace

extern "C" int UPDTGetSysVersion(const char *szRoot, UPDTSysVersion *pSys, int *pCode) {
    if (szRoot == nullptr || pSys == nullptr || pCode == nullptr) {
        TLIBC_LOG_ERR("bad parameters");
        return -1;
    }
    std::string infoPath = join_path(szRoot, kSysInfoFile);
    std::optional<std::string> unique = read_value(infoPath, "unique", UPDT_UNIQUE_MAX);
    if (!unique) {
        TLIBC_LOG_ERR("fail to read company in %s", infoPath.c_str());
        *pCode = UPDT_ERR_SYS_MODEL;
        return -1;
    }
    std::string versionPath = join_path(szRoot, kSysVersionFile);
    std::string texts[kSysKeyCount];
    if (std::optional<size_t> missing = read_values(versionPath, kSysKeys, texts)) {
        TLIBC_LOG_ERR("fail to read %s in %s", kSysKeys[*missing].szMissing, versionPath.c_str());
        *pCode = UPDT_ERR_SYS_VERSION;
        return -1;
    }

    UPDTSysVersion sys{};
    copy_unique(sys.unique, *unique);
    sys.major = to_int32(texts[kSysMajor]);
    sys.minor = to_int32(texts[kSysMinor]);
    sys.version = version_number(sys.major, sys.minor);
    sys.buildnumber = to_int32(texts[kSysBuild]);
    sys.buildphase = to_int32(texts[kSysPhase]);
    *pSys = sys;

    if (!is_valid_release(sys.buildnumber, sys.version)) {
        TLIBC_LOG_ERR("bad buildnumber or version of system in [%s]: %s, %s, %s", szRoot,
                      texts[kSysBuild].c_str(), texts[kSysMajor].c_str(), texts[kSysMinor].c_str());
        *pCode = UPDT_ERR_SYS_VERSION;
        return -1;
    }
    return 0;
}

extern "C" int UPDTGetPatchVersion(const char *szDir, UPDTPatchVersion *pPatch, int *pCode) {
    if (szDir == nullptr || pPatch == nullptr || pCode == nullptr) {
        TLIBC_LOG_ERR("bad parameters");
        return -1;
    }
    std::string path = join_path(szDir, kPatchVersionFile);
    if (!is_readable_version_file(path)) {
        TLIBC_LOG_ERR("the file [%s]", path.c_str());
        *pCode = UPDT_ERR_PATCH_VERSION;
        return -1;
    }
    std::optional<std::string> unique = read_value(path, "unique", UPDT_UNIQUE_MAX);
    if (!unique) {
        *pCode = UPDT_ERR_PATCH_MODEL;
        return -1;
    }
    std::string texts[kPatchKeyCount];
    if (std::optional<size_t> missing = read_values(path, kPatchKeys, texts)) {
        TLIBC_LOG_ERR("%s", kPatchKeys[*missing].szMissing);
        *pCode = UPDT_ERR_PATCH_VERSION;
        return -1;
    }

    UPDTPatchVersion patch{};
    copy_unique(patch.unique, *unique);
    patch.major = to_int32(texts[kPatchMajor]);
    patch.minor = to_int32(texts[kPatchMinor]);
    patch.buildphase = to_int32(texts[kPatchPhase]);
    patch.buildnumber = to_int32(texts[kPatchBuild]);
    patch.version = version_number(patch.major, patch.minor);
    patch.extractsize = to_int64(texts[kPatchExtract]);
    patch.packageextractsize = to_int64(texts[kPatchPackages]);
    patch.indexdbextractsize = to_int64(texts[kPatchIndexDb]);
    *pPatch = patch;

    if (!is_valid_release(patch.buildnumber, patch.version)) {
        TLIBC_LOG_ERR("bad buildnumber or version of patch in [%s]: %s, %s, %s", path.c_str(),
                      texts[kPatchBuild].c_str(), texts[kPatchMajor].c_str(),
                      texts[kPatchMinor].c_str());
        *pCode = UPDT_ERR_PATCH_VERSION;
        return -1;
    }
    return 0;
}

extern "C" int UPDTCheckVersion(const UPDTSysVersion *pSys, const UPDTPatchVersion *pPatch,
                                int networkInstall, int allowEqualBuild, int *pCode) {
    if (pSys == nullptr || pPatch == nullptr || pCode == nullptr) {
        TLIBC_LOG_ERR("bad parameters");
        return -1;
    }
    if (pSys->major < kLowestMajor || pPatch->major < kLowestMajor) {
        TLIBC_LOG_ERR("orgMajorVersion=%d, patch version: %d", pSys->major, pPatch->major);
        *pCode = UPDT_ERR_MAJOR_TOO_OLD;
        return -1;
    }
    // In the network installation environment the disk is reinstalled, so any release will do.
    if (networkInstall == 0 && pSys->version < kVersionNeeds40) {
        TLIBC_LOG_ERR("orgHXMVersion=%d", pSys->version);
        UPDTSetExtraMessage(pSys->version <= kVersionNeeds22 ? kMsgUpgradeTo22 : kMsgUpgradeTo40);
        *pCode = UPDT_ERR_TOO_OLD;
        return -1;
    }
    bool newEnough = allowEqualBuild != 0 ? pPatch->buildnumber >= pSys->buildnumber
                                          : pPatch->buildnumber > pSys->buildnumber;
    TLIBC_LOG_ERR("orgBuildNumber = %d, newBuildNumber=%d", pSys->buildnumber, pPatch->buildnumber);
    if (!newEnough) {
        *pCode = UPDT_ERR_BUILD_NUMBER;
        return -1;
    }
    char entry[160];
    snprintf(entry, sizeof(entry), "Upgrade from version %d.%d.%d.%d to version %d.%d.%d.%d",
             pSys->major, pSys->minor, pSys->buildphase, pSys->buildnumber, pPatch->major,
             pPatch->minor, pPatch->buildphase, pPatch->buildnumber);
    UPDTLog(entry);
    return 0;
}

extern "C" int UPDTCheckModel(const UPDTSysVersion *pSys, const UPDTPatchVersion *pPatch,
                              int *pCode) {
    if (pSys == nullptr || pPatch == nullptr || pCode == nullptr) {
        TLIBC_LOG_ERR("bad parameters");
        return -1;
    }
    if (strncasecmp(pSys->unique, pPatch->unique, UPDT_UNIQUE_MAX) != 0) {
        TLIBC_LOG_ERR("Org Unique = [%s], New Unique=[%s]", unique_text(pSys->unique).c_str(),
                      unique_text(pPatch->unique).c_str());
        *pCode = UPDT_ERR_MODEL_MISMATCH;
        return -1;
    }
    return 0;
}
