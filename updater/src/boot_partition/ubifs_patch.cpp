// The raw partitions of the UBIFS models are fixed by name: "zImage", "rd.gz" and "vendor". The
// boot partition's image table holds only "hda1.tgz", so the raw steps wait for a table that
// names those parts; they are kept so that such a table needs no other change.
#include "ubifs_patch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "boot_lock.h"
#include "boot_patch.h"
#include "boot_patch_steps.h"
#include "checksum_list.h"
#include "flash_command.h"
#include "flash_image_tables.h"
#include "own_file.h"
#include "tarnsdk/error.h"
#include "updater_execute.h"

namespace {

// Flash tools run by UPDTFlashErase, UPDTFlashWrite and raw_matches.
constexpr const char *kFlashEraser = "/usr/tarn/bin/flash_erase";
constexpr const char *kFlashWriter = "/usr/tarn/bin/nandwrite";
constexpr const char *kFlashDumper = "/usr/tarn/bin/nanddump";
// Work folder for the read-back copies. Verification creates it and checks it with own_image_dir
// before any dump writes into it.
constexpr const char *kImageDir = "/tmp/mtdImage";
constexpr mode_t kImageDirMode = 0755;

struct RawPartition {
    const char *szPart;
    const char *szDevice;
};

// Only these parts have a raw flash partition. Any other entry is handled as a file on the volume
// alone.
constexpr RawPartition kRawPartitions[] = {
    {"zImage", "/dev/mtd3"},
    {"rd.gz", "/dev/mtd4"},
    {"vendor", "/dev/mtd5"},
};

// Linear search by exact part name. It gives nullptr when the part has no raw partition, and
// has_raw_partition uses that as its test.
const char *raw_device(const char *szPart) {
    for (const RawPartition &raw : kRawPartitions) {
        if (strcmp(raw.szPart, szPart) == 0) {
            return raw.szDevice;
        }
    }
    return nullptr;
}

bool has_raw_partition(const PATCHINFO &entry) {
    return raw_device(entry.part) != nullptr;
}

/* Erases the part's raw partition and writes the file to it. */
bool write_raw(const PATCHINFO &entry, const char *szFile) {
    // The erase comes before the write. If the write then fails, the partition stays erased until
    // a restore writes a backup to it.
    const char *szDevice = raw_device(entry.part);
    if (szDevice == nullptr) {
        TLIBC_LOG_ERR("Fail to get MTD device path of partition [%s]", entry.part);
        return false;
    }
    if (UPDTFlashErase(szDevice) != 0) {
        TLIBC_LOG_ERR("Fail to erase MTD [%s]", szDevice);
        return false;
    }
    if (UPDTFlashWrite(szDevice, szFile) != 0) {
        TLIBC_LOG_ERR("Fail to write [%s] to MTD [%s]", szFile, szDevice);
        return false;
    }
    return true;
}

/* First word of the checksum tool's output for the file; empty when there is none. */
std::string checksum_of(const std::string &path) {
    // The tool runs without a shell. Its output is captured and cut at the first blank, so "1234
    // 567 file" gives "1234".
    const char *const argv[] = {"/usr/bin/cksum", path.c_str(), nullptr};
    std::string output;
    if (updt::run_flash_command(argv, &output) != 0) {
        TLIBC_LOG_ERR("Fail to popen cmd = 'cksum %s', errno=%m.", path.c_str());
        return {};
    }
    size_t blank = output.find(' ');
    if (blank == std::string::npos || blank == 0) {
        TLIBC_LOG_ERR("Fail to get checksum result from command [cksum %s]", path.c_str());
        return {};
    }
    return output.substr(0, blank);
}

bool run_logged(const char *const argv[], const std::string &text) {
    if (UPDTExecuteArgv(argv) != 0) {
        TLIBC_LOG_ERR("Fail to do command [%s]", text.c_str());
        return false;
    }
    return true;
}

/* The read-back copies go into the work folder in "/tmp": it must be ours and closed to others,
 * so that nobody can plant a link there for the dump to write through. */
bool own_image_dir() {
    if (!updt::open_own_folder(kImageDir, kImageDirMode, updt::OwnFolderSharing::Private)) {
        TLIBC_LOG_ERR("work folder [%s] is not ours, refused: (%d) %s", kImageDir, errno,
                      strerror(errno));
        return false;
    }
    return true;
}

/* The raw partition read back, cut to the image's size, has the image's checksum. */
bool raw_matches(const PATCHINFO &entry) {
    struct stat st {};
    if (stat(entry.file, &st) != 0) {
        TLIBC_LOG_ERR("Fail to do stat to [%s]", entry.file);
        return false;
    }
    // The image's size in bytes, as text, serves both as the dump length and as the dd count.
    std::string size = std::to_string(static_cast<unsigned long long>(st.st_size));
    std::string dump = std::string(kImageDir) + "/" + entry.file + ".tmp";
    std::string cut = std::string(kImageDir) + "/" + entry.file;
    const char *szDevice = raw_device(entry.part);
    // The dump reads size bytes from the device into a .tmp file. dd with bs=1 and count=size then
    // copies exactly that many bytes into the file that is compared.
    const char *const dumpArgv[] = {kFlashDumper, "-l",     size.c_str(), "-f",
                                    dump.c_str(), szDevice, nullptr};
    std::string in = "if=" + dump;
    std::string out = "of=" + cut;
    std::string count = "count=" + size;
    const char *const ddArgv[] = {"/bin/dd", in.c_str(),    out.c_str(),
                                  "bs=1",    count.c_str(), nullptr};
    if (!run_logged(dumpArgv,
                    std::string(kFlashDumper) + " -l " + size + " -f " + dump + " " + szDevice) ||
        !run_logged(ddArgv, "dd " + in + " " + out + " bs=1 " + count)) {
        return false;
    }
    std::string written = checksum_of(cut);
    std::string image = checksum_of(entry.file);
    // An empty result on either side counts as a failure, not as a match of two empty strings.
    if (written.empty() || image.empty()) {
        return false;
    }
    if (written != image) {
        TLIBC_LOG_ERR("Checksum of [%s] and MTD [%s] are not match.", entry.file, entry.part);
        return false;
    }
    return true;
}

/* Puts back one marked entry: raw partition and file from the backup, or removes the file. */
int restore_entry(const PATCHINFO &entry) {
    std::string backup = updt::boot_backup_path(entry.file);
    struct stat st {};
    // The raw partition is rewritten only when a backup file exists and the part has one. The file
    // itself goes through put_back_boot_file in every case.
    if (stat(backup.c_str(), &st) == 0 && has_raw_partition(entry) &&
        !write_raw(entry, backup.c_str())) {
        return -1;
    }
    return updt::put_back_boot_file(entry.file) ? 0 : -1;
}

} // namespace

extern "C" int UPDTFlashErase(const char *szDevice) {
    if (szDevice == nullptr) {
        TLIBC_LOG_ERR("Bad parameter");
        return -1;
    }
    const char *const argv[] = {kFlashEraser, szDevice, "0", "0", nullptr};
    // No output buffer is given, so only the command's result counts.
    if (updt::run_flash_command(argv, nullptr) != 0) {
        syslog(LOG_ERR, "Fail to do command [%s %s 0 0]", kFlashEraser, szDevice);
        return -1;
    }
    return 0;
}

extern "C" int UPDTFlashWrite(const char *szDevice, const char *szFile) {
    if (szDevice == nullptr || szFile == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    const char *const argv[] = {kFlashWriter, "-p", szDevice, szFile, nullptr};
    if (updt::run_flash_command(argv, nullptr) != 0) {
        TLIBC_LOG_ERR("Failed do command [%s -p %s %s]", kFlashWriter, szDevice, szFile);
        return -1;
    }
    return 0;
}

extern "C" int TARNUbifsVolumeInstallPatch(void) {
    // Any file left at the new list's path is removed before this run's lines are collected.
    unlink(SZF_NEW_CHECKSUM_LIST);
    for (int i = 0; i < gPatchCount; ++i) {
        const PATCHINFO &entry = gPatchInfo[i];
        // Unmarked entries and the checksum list itself are skipped. The list is rebuilt from the
        // collected lines at the end.
        if (!entry.fneedupdate || strcmp(entry.file, SZ_CHECKSUM_LIST) == 0) {
            continue;
        }
        // Each entry goes through the same order: its lines, then its raw partition, then its
        // file. The first failure returns -1 and leaves earlier entries installed, for the
        // caller's restore.
        if (!updt::collect_checksum_lines(entry.file) ||
            (has_raw_partition(entry) && !write_raw(entry, entry.file)) ||
            !updt::copy_boot_image(entry.file)) {
            return -1;
        }
    }
    // The format string is handed on for the list installer's own error log.
    return updt::install_new_checksum_list("%s:%d Fail to do command [%s], ret = %d [%m]") ? 0 : -1;
}

extern "C" int TARNUbifsVolumeVerifyPatch(void) {
    // The files on the volume are checked against its checksum list first; the raw partitions are
    // read back only after that.
    if (TARNChecksumDirVerify(SZD_BOOT_MOUNT_POINT) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to copy checksum file.", "TARNUbifsVolumeVerifyPatch",
               __LINE__);
        return -1;
    }
    const char *const mkdir[] = {"/bin/mkdir", "-p", kImageDir, nullptr};
    // The folder is created, then checked as ours, before any dump writes into it.
    bool verified = run_logged(mkdir, std::string("mkdir -p ") + kImageDir) && own_image_dir();
    // The loop stops at the first mismatch, because verified is part of its condition.
    for (int i = 0; verified && i < gPatchCount; ++i) {
        const PATCHINFO &entry = gPatchInfo[i];
        if (entry.fneedupdate && has_raw_partition(entry)) {
            verified = raw_matches(entry);
        }
    }
    if (!verified) {
        TLIBC_LOG_ERR("Fail to verify MTD image");
        return -1;
    }
    return 0;
}

extern "C" int TARNUbifsVolumeRestorePatch(void) {
    for (int i = 0; i < gPatchCount; ++i) {
        const PATCHINFO &entry = gPatchInfo[i];
        // The first failing entry stops the loop, so later entries and the checksum list are not
        // put back.
        if (entry.fneedupdate && restore_entry(entry) != 0) {
            TLIBC_LOG_ERR("Fail to restore [%s]", entry.file);
            return -1;
        }
    }
    return updt::put_back_checksum_list(gPatchCount, gPatchInfo) ? 0 : -1;
}
