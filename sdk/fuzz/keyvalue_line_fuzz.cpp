// Fuzzes the key=value line rules through the file readers and writers: the input is a
// settings file's contents. Checks: results agree with the buffers they describe, and a value
// written with TLIBCFileSetKeyValue reads back as the line rules say.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/str.h"
#include "tarnsdk/szlist.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

/* A private directory on a memory file system when there is one (fsync is then cheap). */
const std::string &work_dir() {
    static const std::string dir = [] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/keyvalue-fuzz-XXXXXX";
        check(mkdtemp(pattern.data()) != nullptr);
        return pattern;
    }();
    return dir;
}

void remove_work_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(work_dir(), ignored);
}

void write_contents(const std::string &path, const uint8_t *data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

std::string trimmed(std::string text) {
    int length = TLIBCStrTrimSpace(text.data(), nullptr);
    return text.substr(0, static_cast<size_t>(length));
}

/* The first line of the input up to "=", trimmed: a key that the file may well define. */
std::string candidate_key(const std::string &input) {
    std::string first = input.substr(0, input.find_first_of("\n"));
    return trimmed(first.substr(0, first.find('=')).c_str());
}

/* A key that a written line defines again when read: no line end, "=" or NUL, not a
 * comment, and already in its trimmed form. */
bool writable_key(const std::string &key) {
    return !key.empty() && key.find_first_of("=\n") == std::string::npos && key[0] != '#' &&
           key[0] != ';' && trimmed(key) == key;
}

void check_value_reads(const char *path, const std::string &key) {
    for (int flags : {0, TLIBC_KEY_LAST}) {
        int needed = TLIBCFileGetKeyValue(path, key.c_str(), nullptr, 0, flags);
        if (needed <= 0) {
            check(needed == -1 || TLIBCErrGet() == TLIBC_ERR_NOT_FOUND);
            continue;
        }
        std::vector<char> value(static_cast<size_t>(needed), '\x7f');
        check(TLIBCFileGetKeyValue(path, key.c_str(), value.data(), needed, flags) == needed);
        check(std::strlen(value.data()) + 1 == static_cast<size_t>(needed));
        std::vector<char> small(static_cast<size_t>(needed), '\x7f');
        check(TLIBCFileGetKeyValue(path, key.c_str(), small.data(), needed - 1, flags) == -1);
        check(TLIBCErrGet() == TLIBC_ERR_BUFFER_SMALL && small[0] == '\x7f');
    }
}

void check_line_read(const char *path, const std::string &input) {
    std::string pattern = input.substr(0, input.size() % 5).c_str();
    int flags = input.empty() ? 0 : (input.back() & 0x7) | ((input.back() & 0x8) ? 0x400 : 0);
    char line[256];
    int result = TLIBCFileGetLine(path, pattern.c_str(), line, sizeof(line), flags);
    if (result > 0) {
        check(std::strlen(line) + 1 == static_cast<size_t>(result));
        check(std::strchr(line, '\n') == nullptr);
    }
}

void check_containers(const char *path) {
    PTLIBSZHASH hash = nullptr;
    int count = TLIBCFileGetPair(path, &hash);
    check(count < 0 || (hash != nullptr && count == static_cast<int>(hash->nItems)));
    TLIBCSzHashFree(hash);
    hash = nullptr;
    count = TLIBCFileGetKeys(path, nullptr, &hash, "= \t");
    check(count < 0 || (hash != nullptr && count == static_cast<int>(hash->nItems)));
    TLIBCSzHashFree(hash);
    PTLIBSZLIST lines = TLIBCSzListAlloc(0);
    check(TLIBCFileReadLines(path, &lines) == 0);
    for (uint32_t i = 0; i < lines->nItem; ++i) {
        check(std::strlen(TLIBCSzListGet(lines, static_cast<int>(i))) <= 1023);
    }
    TLIBCSzListFree(lines);
}

/* Writes a value with each line format and reads it back by the line rules. */
void check_write_read_back(const char *path, const std::string &input, const std::string &key) {
    std::string value = input.substr(input.size() / 2);
    value = value.substr(0, value.find_first_of(std::string("\n\0", 2)));
    const std::string plain = trimmed(value);
    struct {
        const char *format;
        bool quoted;
    } formats[] = {{nullptr, false}, {"%s=\"%s\"\n", true}, {"\t%s=%s\n", false}};
    for (const auto &f : formats) {
        check(TLIBCFileSetKeyValue(path, key.c_str(), value.c_str(), f.format) == 1);
        std::vector<char> read(value.size() + 1);
        int result =
            TLIBCFileGetKeyValue(path, key.c_str(), read.data(), static_cast<int>(read.size()), 0);
        if (!f.quoted && value.empty()) {
            check(result == 0); // "key=" alone defines no value
            continue;
        }
        const std::string &expected = f.quoted ? value : plain;
        check(result == static_cast<int>(expected.size()) + 1);
        check(expected == read.data());
    }
    check(TLIBCFileRemoveKey(path, key.c_str()) == 1);
    check(TLIBCFileGetKeyValue(path, key.c_str(), nullptr, 0, 0) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = work_dir() + "/conf";
    // Registered after the directory name exists, so it runs before the name goes away.
    static const bool cleanup = std::atexit(remove_work_dir) == 0;
    (void)cleanup;
    write_contents(path, data, size);
    const std::string input(reinterpret_cast<const char *>(data), size);

    const std::string key = candidate_key(input);
    check_value_reads(path.c_str(), key);
    check_line_read(path.c_str(), input);
    check_containers(path.c_str());
    check_write_read_back(path.c_str(), input, writable_key(key) ? key : "fuzzkey");

    // No temporary file may be left beside the target.
    size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(work_dir())) {
        (void)entry;
        ++files;
    }
    check(files == 1);
    return 0;
}
