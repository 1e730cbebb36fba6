// Each listed file is checked as it is found: its own status (links are not followed) decides
// whether it is sampled or has the fixed values of a special file. A regular file is opened
// without following links and without blocking, and must still be the file whose status was
// read, so a file swapped for a link or a pipe during the run fails the line instead of
// misleading the check or stalling it. The checksum tool gets the path as one argument.
#include "checksum_list.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "checksum_list_line.h"
#include "flash_command.h"
#include "own_file.h"
#include "tarnsdk/error.h"
#include "unique_fd.h"

namespace {

using tarnsdk::UniqueFd;
using updt::ChecksumLine;

/* Lines are read with a limit of 511 characters. */
constexpr size_t kLineMax = 511;

/* Fixed values of the files that are not sampled. */
struct SpecialValues {
    int64_t sample;
    int64_t offset;
};

int fail(int code) {
    TLIBC_ERR_SET(code);
    return code;
}

/* What the checksum tool would print for a file that has no data to checksum. The work file
 * sits in "/tmp": a link or another user's file there is refused, never written through. */
bool write_work_file(const std::string &text) {
    UniqueFd work = updt::open_own_file(AT_FDCWD, SZF_CHECKSUM_WORK);
    std::string line = text + "\n";
    return work && ftruncate(work.get(), 0) == 0 &&
           write(work.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

int run_checksum_tool(const std::string &path) {
    const char *const argv[] = {"/usr/bin/cksum", "-o", "3", path.c_str(), nullptr};
    return updt::run_command_to_file(argv, SZF_CHECKSUM_WORK, false) == 0 ? 0
                                                                          : fail(TLIBC_ERR_SYSTEM);
}

/* The work file's first line must start with the line's checksum and size words. */
int check_work_file(const ChecksumLine &line) {
    UniqueFd work = updt::open_own_file(AT_FDCWD, SZF_CHECKSUM_WORK, updt::OwnFileMissing::Fail);
    if (!work) {
        return fail(TLIBC_ERR_OPEN);
    }
    // Two words of at most 15 characters each lie well within the start of the file.
    char start[128] = "";
    ssize_t got = read(work.get(), start, sizeof(start) - 1);
    start[got > 0 ? got : 0] = '\0';
    char checksum[16] = "";
    char size[16] = "";
    int words = sscanf(start, "%15s %15s", checksum, size);
    if (words != 2 || line.checksum != checksum || line.size != size) {
        return fail(TARN_CKSUM_MISMATCH);
    }
    return 0;
}

bool same_file(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
           (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

/* Sum of the bytes at the sample offset of a regular file, or an error code in *pCode. */
int64_t sample_regular(const std::string &path, const struct stat &status, int64_t offset,
                       int *pCode) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!fd || fstat(fd.get(), &opened) != 0) {
        *pCode = fail(TLIBC_ERR_OPEN);
        return 0;
    }
    if (!same_file(status, opened)) {
        *pCode = fail(TARN_CKSUM_MISMATCH);
        return 0;
    }
    if (lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
        *pCode = fail(TARN_CKSUM_SEEK);
        return 0;
    }
    unsigned char bytes[4];
    size_t want = status.st_size < 4 ? static_cast<size_t>(status.st_size) : 4;
    if (read(fd.get(), bytes, want) != static_cast<ssize_t>(want)) {
        *pCode = fail(TLIBC_ERR_READ);
        return 0;
    }
    int64_t sum = 0;
    for (size_t i = 0; i < want; ++i) {
        sum += bytes[i];
    }
    *pCode = 0;
    return sum;
}

int64_t random_offset(int64_t cbFile) {
    static std::minstd_rand generator{std::random_device{}()};
    return cbFile > 0 ? static_cast<int64_t>(generator() % static_cast<uint64_t>(cbFile)) : 0;
}

/* Checks one data line against its file. */
int verify_line(const std::string &dir, const ChecksumLine &line) {
    std::string path = dir + "/" + line.name;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return fail(TLIBC_ERR_STAT);
    }
    int64_t cbUsed = 0;
    int64_t sample = 0;
    int code = 0;
    if (S_ISBLK(status.st_mode) || S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
        sample = S_ISBLK(status.st_mode) ? 2552 : S_ISCHR(status.st_mode) ? 1814 : 1824;
        if (!write_work_file("0 0")) {
            return fail(TLIBC_ERR_SYSTEM);
        }
    } else if (S_ISLNK(status.st_mode)) {
        cbUsed = status.st_size;
        std::optional<int64_t> offset =
            updt::sample_offset(line.position, cbUsed, random_offset(cbUsed));
        if (!offset) {
            return fail(TARN_CKSUM_POSITION);
        }
        sample = *offset;
        if (!write_work_file("0 " + std::to_string(status.st_size))) {
            return fail(TLIBC_ERR_SYSTEM);
        }
    } else if (status.st_size == 0) {
        sample = 2767;
        if (!write_work_file("0 0")) {
            return fail(TLIBC_ERR_SYSTEM);
        }
    } else {
        cbUsed = status.st_size;
        if ((code = run_checksum_tool(path)) != 0) {
            return code;
        }
        std::optional<int64_t> offset =
            updt::sample_offset(line.position, cbUsed, random_offset(cbUsed));
        if (!offset) {
            return fail(TARN_CKSUM_POSITION);
        }
        if (!S_ISREG(status.st_mode)) {
            return fail(TARN_CKSUM_MISMATCH);
        }
        sample = sample_regular(path, status, *offset, &code);
        if (code != 0) {
            return code;
        }
    }
    if (line.sample != sample || line.cbFile != cbUsed) {
        return fail(TARN_CKSUM_MISMATCH);
    }
    return check_work_file(line);
}

/* The next line without its end, or none at the end of the list. *pOverlong is set for a line
 * beyond the limit. */
std::optional<std::string> next_line(std::ifstream &list, bool *pOverlong) {
    std::string line;
    if (!std::getline(list, line)) {
        return std::nullopt;
    }
    *pOverlong = line.size() > kLineMax;
    return line;
}

} // namespace

extern "C" int TARNChecksumListVerify(const char *szDir, int fTrailerRequired) {
    if (szDir == nullptr) {
        return fail(TLIBC_ERR_FORMAT);
    }
    std::string dir = szDir;
    std::ifstream list(dir + "/" + SZ_CHECKSUM_LIST);
    if (!list) {
        return fail(TLIBC_ERR_OPEN);
    }
    updt::ChecksumSums sums;
    bool verified = false;
    bool trailer = false;
    bool overlong = false;
    while (std::optional<std::string> text = next_line(list, &overlong)) {
        if (overlong || text->empty() || *text == "\r") {
            return fail(TARN_CKSUM_MISMATCH);
        }
        if ((*text)[0] == '#') {
            std::optional<updt::ChecksumSums> stated = updt::parse_checksum_trailer(*text);
            if (!stated || !(*stated == sums)) {
                return fail(TARN_CKSUM_MISMATCH);
            }
            trailer = true;
            break;
        }
        std::optional<ChecksumLine> line = updt::parse_checksum_line(*text);
        if (!line) {
            return fail(TARN_CKSUM_MISMATCH);
        }
        if (int code = verify_line(dir, *line); code != 0) {
            return code;
        }
        sums.add(*line);
        verified = true;
    }
    if (!verified || (fTrailerRequired && !trailer)) {
        return fail(TARN_CKSUM_MISMATCH);
    }
    return 0;
}

extern "C" int TARNChecksumDirVerify(const char *szDir) {
    if (szDir == nullptr || *szDir == '\0') {
        return fail(TLIBC_ERR_FORMAT);
    }
    return TARNChecksumListVerify(szDir, 0);
}
