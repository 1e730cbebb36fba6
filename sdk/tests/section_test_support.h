/* Helpers of the sectioned file tests: a settings file in a fresh directory, string hashes
 * built from and compared as ordinary maps, and the error record as text.
 * Single lower-case letter keys sit in a new hash in alphabetical slot order ('a' hashes to
 * slot 4, 'z' to slot 29 of 31), which makes written sections predictable. */
#ifndef TARN_SECTION_TEST_SUPPORT_H
#define TARN_SECTION_TEST_SUPPORT_H

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "tarnsdk/error.h"
#include "tarnsdk/section.h"
#include "tarnsdk/szlist.h"
#include "temp_dir.h"

namespace sectiontest {

struct HashFree {
    void operator()(PTLIBSZHASH pHash) const { TLIBCSzHashFree(pHash); }
};
using Hash = std::unique_ptr<TLIBSZHASH, HashFree>;

struct ListFree {
    void operator()(PTLIBSZLIST pList) const { TLIBCSzListFree(pList); }
};
using List = std::unique_ptr<TLIBSZLIST, ListFree>;

using Entries = std::vector<std::pair<std::string, std::string>>;

inline Hash make_hash(const Entries &entries = {}) {
    PTLIBSZHASH pHash = TLIBCSzHashAlloc(1024);
    for (const auto &[key, value] : entries) {
        TLIBCSzHashSetValue(&pHash, key.c_str(), value.c_str());
    }
    return Hash(pHash);
}

inline std::map<std::string, std::string> as_map(const TLIBSZHASH *pHash) {
    std::map<std::string, std::string> map;
    PTLIBSZLIST keys = TLIBCSzListAlloc(512);
    TLIBCSzHashEnumKey(pHash, &keys);
    for (uint32_t i = 0; i < keys->nItem; ++i) {
        const char *key = TLIBCSzListGet(keys, static_cast<int>(i));
        map[key] = TLIBCSzHashGetValue(pHash, key);
    }
    TLIBCSzListFree(keys);
    return map;
}

inline std::vector<std::string> as_vector(const TLIBSZLIST *pList) {
    std::vector<std::string> items;
    for (uint32_t i = 0; i < pList->nItem; ++i) {
        items.emplace_back(TLIBCSzListGet(pList, static_cast<int>(i)));
    }
    return items;
}

/* The code of the error record as "0x%04X". */
inline std::string error_code() {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04X", TLIBCErrGet());
    return text;
}

/* The names in a directory, sorted. */
inline std::vector<std::string> entries(const std::filesystem::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

/* Inode number of a path: a rewritten file gets a new one. */
inline ino_t inode_of(const std::string &path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

/* One settings file named "conf" in a fresh directory. */
class SectionFileTest : public ::testing::Test {
  protected:
    const char *file(const std::string &contents) {
        tarntest::write_file(path_, contents);
        return path_.c_str();
    }
    std::string contents() const { return tarntest::read_file(path_); }
    /* Only the file is left in the directory: no temporary file. */
    void expect_alone() const { EXPECT_EQ(std::vector<std::string>{"conf"}, entries(dir_.path())); }
    /* The section as a map, or the failure result in angle brackets. */
    std::map<std::string, std::string> section(const char *name) {
        Hash hash = make_hash();
        PTLIBSZHASH pHash = hash.release();
        int result = TLIBCFileGetSection(path_.c_str(), name, &pHash);
        hash.reset(pHash);
        if (result < 0) {
            return {{"<error>", error_code()}};
        }
        EXPECT_EQ(static_cast<int>(hash->nItems), result);
        return as_map(hash.get());
    }
    std::string value(const char *name, const char *key, int size = 256) {
        std::vector<char> buffer(static_cast<size_t>(size), '@');
        int result = TLIBCFileGetSectionValue(path_.c_str(), name, key, buffer.data(), size);
        return result == 0 ? std::string(buffer.data()) : "<" + error_code() + ">";
    }
    std::vector<std::string> names() {
        List list(TLIBCSzListAlloc(512));
        PTLIBSZLIST pList = list.release();
        int result = TLIBCFileEnumSection(path_.c_str(), &pList);
        list.reset(pList);
        if (result < 0) {
            return {"<" + error_code() + ">"};
        }
        EXPECT_EQ(static_cast<int>(list->nItem), result);
        return as_vector(list.get());
    }

    tarntest::TempDir dir_;
    std::string path_ = dir_.file("conf");
};

} // namespace sectiontest

#endif
