#include "flash_image_checksum.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <utility>

#include "flash_command.h"
#include "own_file.h"
#include "patch_plan.h"
#include "tarnsdk/error.h"
#include "unique_fd.h"

namespace {

constexpr const char *kChecksumTool = "/usr/bin/cksum";
constexpr const char *kCopyTool = "/bin/cp";
constexpr const char *kBootLoaderDevice = "/dev/mtd";
constexpr int kBootLoaderMtd = 0;
constexpr const char *kTempImage = "/tmp/imgbuff.tmp";
/* The shell's status for a command that could not be run. */
constexpr int kStatusNotRun = 127;
/* The copy tool's status for a copy that failed. */
constexpr int kStatusCopyFailed = 1;

std::optional<updt::ToolChecksum> checksum_of(const char *szPath) {
    const char *const argv[] = {kChecksumTool, szPath, nullptr};
    std::string output;
    std::optional<updt::ToolChecksum> sum;
    if (updt::run_flash_command(argv, &output) == 0) {
        sum = updt::parse_checksum_output(output);
    }
    if (!sum) {
        syslog(LOG_ERR, "Fail to get checksum of %s\n", szPath);
    }
    return sum;
}

/* Appends 0xFF bytes to the open file until it holds cbTarget bytes. */
bool pad_with_erased_bytes(tarnsdk::UniqueFd fd, uint64_t cbTarget) {
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || lseek(fd.get(), 0, SEEK_END) < 0) {
        return false;
    }
    char erased[8192];
    memset(erased, 0xFF, sizeof(erased));
    uint64_t cb = static_cast<uint64_t>(st.st_size);
    while (cb < cbTarget) {
        size_t cbChunk = cbTarget - cb < sizeof(erased) ? cbTarget - cb : sizeof(erased);
        ssize_t written = write(fd.get(), erased, cbChunk);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        cb += static_cast<uint64_t>(written);
    }
    return fd.close() == 0;
}

/* Removes the temporary copy on every way out. */
class TempFileRemover {
  public:
    explicit TempFileRemover(const char *szPath) : path_(szPath) { unlink(path_); }
    ~TempFileRemover() { unlink(path_); }
    TempFileRemover(const TempFileRemover &) = delete;
    TempFileRemover &operator=(const TempFileRemover &) = delete;

  private:
    const char *path_;
};

} // namespace

namespace updt {

std::optional<ToolChecksum> parse_checksum_output(const std::string &output) {
    char szChecksum[32];
    unsigned long long cb = 0;
    int consumed = 0;
    if (sscanf(output.c_str(), "%31s %llu%n", szChecksum, &cb, &consumed) != 2 ||
        strspn(szChecksum, "0123456789") != strlen(szChecksum)) {
        return std::nullopt;
    }
    char next = output.c_str()[consumed];
    if (next != '\0' && next != ' ' && next != '\t' && next != '\n') {
        return std::nullopt;
    }
    return ToolChecksum{szChecksum, cb};
}

int compare_image_checksum(const char *szPartition, const char *szImage, const char *szTemp) {
    std::optional<ToolChecksum> partition = checksum_of(szPartition);
    if (!partition) {
        return -1;
    }
    // Whatever sits under the fixed name in /tmp is removed, and the copy goes into a file this
    // run created exclusively: nobody else can swap it in the sticky folder, so the copy never
    // follows a link. A name that cannot be taken fails like the copy itself.
    TempFileRemover remover(szTemp);
    tarnsdk::UniqueFd temp = open_own_file(AT_FDCWD, szTemp);
    if (!temp) {
        TLIBC_LOG_ERR("work file %s is not ours, refused: (%d) %s", szTemp, errno, strerror(errno));
        return kStatusCopyFailed;
    }
    const char *const argv[] = {kCopyTool, szImage, szTemp, nullptr};
    int status = run_flash_command(argv, nullptr);
    if (status != 0) {
        status = status == kFlashCommandNotRun ? kStatusNotRun : status;
        TLIBC_LOG_ERR("fail to copy Image (%s) to a temp file. WEXITSTATUS()=%d", szImage, status);
        return status;
    }
    if (!pad_with_erased_bytes(std::move(temp), partition->cb)) {
        syslog(LOG_ERR, "Fail to get checksum of %s\n", szTemp);
        return 0;
    }
    std::optional<ToolChecksum> image = checksum_of(szTemp);
    if (!image) {
        return 0;
    }
    return image->checksum != partition->checksum || image->cb != partition->cb ? 1 : 0;
}

} // namespace updt

extern "C" int UPDTCompareImageChecksum(const PATCHINFO *pEntry) {
    if (pEntry == nullptr || pEntry->file == nullptr) {
        syslog(LOG_ERR, "%s(%d): parameter error", "UPDTCompareImageChecksum", __LINE__);
        return -1;
    }
    char szPartition[32];
    snprintf(szPartition, sizeof(szPartition), "%s%d", kBootLoaderDevice, kBootLoaderMtd);
    return updt::compare_image_checksum(szPartition, pEntry->file, kTempImage);
}
