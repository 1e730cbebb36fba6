// LUN backup destinations of old releases: the digit of "dest_type" (0 local, 1 network) becomes
// the word of the destination kind. The settings are edited in a copy that replaces them at the
// end, so a step that stops early leaves them as they were.
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "file_rewrite.h"
#include "file_temp.h"
#include "szlist_block.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"
#include "tarnsdk/section.h"
#include "tarnsdk/share.h"
#include "tarnsdk/volume.h"
#include "unique_fd.h"
#include "updater_lib_store_steps.h"

namespace {

constexpr const char *kLunBkpConf = "/usr/tarn/etc/lunbkp/lunbkptask.conf";
constexpr const char *kLunBkpCopy = "/tmp/lunbkptask.conf";
constexpr const char *kEntryFormat = "\t%s=%s\n";
constexpr int kDestTypeMax = 1024;
constexpr int kFullPathMax = 4095;

/* Runs a file tool on fixed paths without a shell; false (code 0x2A00) unless it exits 0. */
bool run_file_tool(const char *szTool, const char *szFrom, const char *szTo) {
    const char *const argv[] = {szTool, szFrom, szTo, nullptr};
    if (TLIBCExecv(szTool, argv, 1) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_CHILD);
        return false;
    }
    return true;
}

/* The kind of volume that holds the shared folder a local destination names, or null when the
 * job is skipped. */
const char *local_destination_kind(const char *szSection) {
    char szFullPath[kFullPathMax] = "";
    if (TLIBCFileGetSectionValue(kLunBkpCopy, szSection, "full_path", szFullPath,
                                 sizeof(szFullPath)) < 0) {
        TLIBC_LOG_ERR("failed to get path of section \"%s\"" TLIBC_ERR_POS_FMT, szSection,
                      TLIBC_ERR_POS_ARGS);
        return nullptr;
    }
    char *pSlash = strchr(szFullPath, '/');
    if (pSlash == nullptr) {
        TLIBC_LOG_ERR("unable to get share name");
        return nullptr;
    }
    *pSlash = '\0';
    TARN_SHARE share{};
    if (TARNShareGet(szFullPath, &share) != 0) {
        TLIBC_LOG_ERR("failed to get share, assume share is external device" TLIBC_ERR_POS_FMT,
                      TLIBC_ERR_POS_ARGS);
        return "external";
    }
    TLIBVOLUME_ROOT root{};
    if (VolumePathParseEx(share.szPath, &root) == 0) {
        if ((root.type & (TLIB_VOLUME_TYPE_USB | TLIB_VOLUME_TYPE_SATA)) != 0) {
            return "external";
        }
        if ((root.type & (TLIB_VOLUME_TYPE_INTERNAL | TLIB_VOLUME_TYPE_EXPANSION)) != 0) {
            return "internal";
        }
    }
    // No kind can be told: the job keeps its digit rather than a guess.
    TLIBC_LOG_ERR("unable to classify the volume of share %s (%s)", szFullPath, share.szPath);
    return nullptr;
}

void convert_destination(const char *szSection) {
    char szDestType[kDestTypeMax] = "";
    if (TLIBCFileGetSectionValue(kLunBkpCopy, szSection, "dest_type", szDestType,
                                 sizeof(szDestType)) < 0) {
        TLIBC_LOG_ERR("failed to get the dest type of section \"%s\"" TLIBC_ERR_POS_FMT, szSection,
                      TLIBC_ERR_POS_ARGS);
        return;
    }
    const std::string_view destType = szDestType;
    const char *szKind = nullptr;
    if (destType == "1") {
        szKind = "network";
    } else if (destType == "0") {
        szKind = local_destination_kind(szSection);
    } else {
        TLIBC_LOG_ERR("illegal value for dest_type");
    }
    if (szKind != nullptr &&
        TLIBCFileSetSectionValue(kLunBkpCopy, szSection, "dest_type", szKind, kEntryFormat) < 0) {
        TLIBC_LOG_ERR("failed to set dest loc type" TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
    }
}

/* The edited copy replaces the settings. The copy lies on another file system, where a move
 * is a copy: it is moved beside the settings first and renamed over them only once it is
 * whole on disk. */
bool move_copy_back() {
    tarnsdk::TempFile beside = tarnsdk::TempFile::beside(kLunBkpConf, 0600);
    if (!beside) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return false;
    }
    if (!run_file_tool("/bin/mv", kLunBkpCopy, beside.path().c_str())) {
        return false;
    }
    tarnsdk::UniqueFd moved(open(beside.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!moved || fsync(moved.get()) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return false;
    }
    if (rename(beside.path().c_str(), kLunBkpConf) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_RENAME);
        return false;
    }
    beside.commit();
    tarnsdk::sync_parent_directory(kLunBkpConf);
    return true;
}

} // namespace

extern "C" int UpdateLunBkpDestType(void) {
    if (TLIBCFileExist(kLunBkpConf) != 1) {
        return 0;
    }
    // /tmp is open to everyone: a link left at the copy's name must not redirect the copy.
    unlink(kLunBkpCopy);
    if (!run_file_tool("/bin/cp", kLunBkpConf, kLunBkpCopy)) {
        TLIBC_LOG_ERR("failed to copy LUN backup config file" TLIBC_ERR_POS_FMT,
                      TLIBC_ERR_POS_ARGS);
        return -1;
    }
    tarnsdk::SzListOwner sections(TLIBCSzListAlloc(0));
    if (sections.get() == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        TLIBC_LOG_ERR("Failed to TLIBCSzListAlloc, errno=0X%X", TLIBCErrGet());
        return -1;
    }
    if (TLIBCFileEnumSection(kLunBkpCopy, sections.address()) <= 0) {
        TLIBC_LOG_ERR("failed to enum LUN backup task" TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
        return -1;
    }
    for (int i = 0; const char *szSection = TLIBCSzListGet(sections.get(), i); ++i) {
        convert_destination(szSection);
    }
    if (!move_copy_back()) {
        TLIBC_LOG_ERR("failed to move LUN backup config file back" TLIBC_ERR_POS_FMT,
                      TLIBC_ERR_POS_ARGS);
        return -1;
    }
    return 0;
}
