#include "flash_image_checksum.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "flash_command.h"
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

/* Appends 0xFF bytes to the file until it holds cbTarget bytes. */
bool pad_with_erased_bytes(const char *szPath, uint64_t cbTarget) {
    tarnsdk::UniqueFd fd(open(szPath, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd || fstat(fd.get(), &st) != 0) {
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
    // Removing first keeps the copy from following whatever a fixed name in /tmp points to.
    TempFileRemover remover(szTemp);
    const char *const argv[] = {kCopyTool, szImage, szTemp, nullptr};
    int status = run_flash_command(argv, nullptr);
    if (status != 0) {
        status = status == kFlashCommandNotRun ? kStatusNotRun : status;
        TLIBC_LOG_ERR("fail to copy Image (%s) to a temp file. WEXITSTATUS()=%d", szImage, status);
        return status;
    }
    if (!pad_with_erased_bytes(szTemp, partition->cb)) {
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
