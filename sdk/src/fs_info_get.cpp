// Looks a mount point up in the kernel's mount table.
#include "tarnsdk/fs_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "arg_check.h"
#include "tarnsdk/error.h"

namespace {

constexpr const char *kMountTable = "/proc/mounts";

struct FileCloser {
    void operator()(FILE *file) const { fclose(file); }
};

/* Reads whole lines of any length into one growing buffer that it owns. */
class LineReader {
  public:
    explicit LineReader(FILE *file) : file_(file) {}
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;
    ~LineReader() { free(line_); }

    char *next() { return getline(&line_, &size_, file_) >= 0 ? line_ : nullptr; }

  private:
    FILE *file_;
    char *line_ = nullptr;
    size_t size_ = 0;
};

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

/* The kernel writes blanks, tabs, newlines and backslashes in mount table fields as three-digit
 * octal escapes ("\040"); a byte never needs a first digit above 3. */
bool is_escape(const char *p) {
    return p[0] == '\\' && p[1] >= '0' && p[1] <= '3' && p[2] >= '0' && p[2] <= '7' &&
           p[3] >= '0' && p[3] <= '7';
}

/* Cuts the next field off a mount table line and decodes it in place; null when none is left. */
char *next_field(char **ppCursor) {
    char *p = *ppCursor;
    while (is_blank(*p)) {
        ++p;
    }
    if (*p == '\0') {
        return nullptr;
    }
    char *field = p;
    char *out = p;
    while (*p != '\0' && !is_blank(*p)) {
        if (is_escape(p)) {
            *out++ = static_cast<char>(((p[1] - '0') << 6) | ((p[2] - '0') << 3) | (p[3] - '0'));
            p += 4;
        } else {
            *out++ = *p++;
        }
    }
    const bool more = *p != '\0';
    *out = '\0';
    *ppCursor = more ? p + 1 : p;
    return field;
}

bool copy_field(char *szDest, size_t cbDest, const char *szValue) {
    const size_t len = strlen(szValue);
    if (len >= cbDest) {
        return false;
    }
    memcpy(szDest, szValue, len + 1);
    return true;
}

} // namespace

extern "C" int FSInfoGetAll(const char *szMountPoint, FSINFO *pInfo) {
    if (TLIBC_ARG_INVALID(((void *)0) != szMountPoint, szMountPoint) ||
        TLIBC_ARG_INVALID(((void *)0) != pInfo, pInfo)) {
        return -1;
    }
    std::unique_ptr<FILE, FileCloser> table(fopen(kMountTable, "re"));
    if (!table) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    // Later lines are mounted on top of earlier ones: the last match is what the path shows.
    bool found = false;
    bool fits = false;
    FSINFO info{};
    LineReader reader(table.get());
    for (char *cursor = reader.next(); cursor != nullptr; cursor = reader.next()) {
        const char *source = next_field(&cursor);
        const char *mountPoint = next_field(&cursor);
        const char *type = next_field(&cursor);
        const char *options = next_field(&cursor);
        if (options == nullptr || strcmp(mountPoint, szMountPoint) != 0) {
            continue;
        }
        found = true;
        fits = copy_field(info.szSource, sizeof(info.szSource), source) &&
               copy_field(info.szType, sizeof(info.szType), type) &&
               copy_field(info.szOptions, sizeof(info.szOptions), options);
    }
    if (!found) {
        TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
        return -1;
    }
    if (!fits) {
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
        return -1;
    }
    *pInfo = info;
    return 0;
}
