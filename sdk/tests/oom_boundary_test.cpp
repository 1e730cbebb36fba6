// Allocation failure at the C boundary: every routine below is run again and again with the
// n-th C++ allocation of the call and all later ones failing, for n = 0, 1, 2, ... until a run
// gets through. Each failed run must return the routine's failure result with the out-of-memory
// code, must not terminate the process, and must leave the files as they were (no temporary
// file behind). This binary replaces the global allocation functions, so it runs on its own.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tarnsdk/crypt.h"
#include "tarnsdk/error.h"
#include "tarnsdk/event.h"
#include "tarnsdk/file.h"
#include "tarnsdk/plugin.h"
#include "tarnsdk/section.h"
#include "tarnsdk/szlist.h"
#include "temp_dir.h"

namespace {

/* Allocations still allowed before every later one fails; negative when not armed. */
long gAllocationsLeft = -1;
bool gFailureInjected = false;

void *allocate(std::size_t size) {
    if (gAllocationsLeft == 0) {
        gFailureInjected = true;
        throw std::bad_alloc();
    }
    if (gAllocationsLeft > 0) {
        --gAllocationsLeft;
    }
    if (void *block = std::malloc(size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

void *allocate_or_null(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

/* Runs the call with allocations failing from the n-th on; tells whether a failure was hit.
 * Allocation works again afterwards, also when the call lets an exception out. */
template <typename Call> bool run_failing_from(long n, Call &&call) {
    struct Disarm {
        ~Disarm() { gAllocationsLeft = -1; }
    } disarm;
    gFailureInjected = false;
    gAllocationsLeft = n;
    call();
    return gFailureInjected;
}

} // namespace

// Every form is replaced, so that blocks of the standard library and of the sanitizer runtime
// never meet the other's release function.
void *operator new(std::size_t size) {
    return allocate(size);
}
void *operator new[](std::size_t size) {
    return allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return allocate_or_null(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return allocate_or_null(size);
}
void operator delete(void *block) noexcept {
    std::free(block);
}
void operator delete[](void *block) noexcept {
    std::free(block);
}
void operator delete(void *block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void *block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void *block, const std::nothrow_t &) noexcept {
    std::free(block);
}
void operator delete[](void *block, const std::nothrow_t &) noexcept {
    std::free(block);
}

namespace {

// Texts longer than the inline capacity of std::string, so that copying them allocates.
const std::map<std::string, std::string> kFiles = {
    {"settings.conf", "alpha_setting_key=\"first value of alpha\"\n"
                      "# commented_setting=\"not a key\"\n"
                      "bravo_setting_key=\"second value of bravo\"\n"},
    {"sections.conf", "[first_section_name]\nkey_in_first_section=value of the first\n"
                      "[second_section_name]\nkey_in_second_section=value of the second\n"},
    {"lines.txt", "the first line of the text file\nthe Second Line of the text file\n"},
};

/* One old event log record whose user name is longer than the inline string capacity. */
std::vector<unsigned char> event_record() {
    const std::string user = "a user name long enough to be allocated";
    std::vector<unsigned char> body(22, 0);
    body[8] = static_cast<unsigned char>(user.size()); // length of the second text
    body.insert(body.end(), user.begin(), user.end());
    return body;
}

/* Files and objects a call works on, made afresh (with allocation working) before each run. */
class Fixture {
    tarntest::TempDir dir_; // first: the paths below are made from it

  public:
    Fixture() { reset(); }
    ~Fixture() { release(); }
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    void reset() {
        release();
        for (const auto &[name, contents] : kFiles) {
            tarntest::write_file(dir_.file(name), contents);
        }
        hash = TLIBCSzHashAlloc(0);
        list = TLIBCSzListAlloc(0);
        other = TLIBCSzListAlloc(0);
        plugin = TLIBCPluginInit("allocation_failure_probe");
        tempName = dir_.file("temporary.XXXXXX");
        ASSERT_TRUE(hash != nullptr && list != nullptr && other != nullptr && plugin != nullptr);
        ASSERT_LE(0, TLIBCSzHashSetValue(&hash, "bravo_setting_key", "a replacement value"));
        ASSERT_LE(0, TLIBCSzHashSetValue(&hash, "charlie_setting_key", "an appended value"));
        ASSERT_LE(0, TLIBCSzListPush(&other, "an item of the other list"));
    }

    // Made before a run: the calls themselves must allocate nothing but in the routine.
    const std::string dir = dir_.path().string();
    const std::string settings = dir_.file("settings.conf");
    const std::string sections = dir_.file("sections.conf");
    const std::string lines = dir_.file("lines.txt");
    const std::string converted = dir_.file("converted.log");
    const std::vector<unsigned char> record = event_record();
    std::string tempName;
    /* The directory holds exactly the fixture's files, each with its first contents. */
    void expect_untouched() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir_.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected;
        for (const auto &[name, contents] : kFiles) {
            expected.push_back(name);
            EXPECT_EQ(contents, tarntest::read_file(dir_.file(name))) << name;
        }
        EXPECT_EQ(expected, names);
    }

    PTLIBSZHASH hash = nullptr;
    PTLIBSZLIST list = nullptr;
    PTLIBSZLIST other = nullptr;
    PTLIBPLUGIN plugin = nullptr;

  private:
    void release() {
        TLIBCSzHashFree(std::exchange(hash, nullptr));
        TLIBCSzListFree(std::exchange(list, nullptr));
        TLIBCSzListFree(std::exchange(other, nullptr));
        if (plugin != nullptr) {
            TLIBCPluginExit(std::exchange(plugin, nullptr));
        }
    }
};

struct BoundaryCase {
    const char *name;
    /* The documented failure result; none for a routine without a result. */
    std::optional<long> failure;
    std::function<long(Fixture &)> call;
};

/* Failures name the routine instead of dumping the record's bytes. */
void PrintTo(const BoundaryCase &routine, std::ostream *out) {
    *out << routine.name;
}

long pointer_result(const void *pointer) {
    return pointer != nullptr ? 1 : 0;
}

const BoundaryCase kCases[] = {
    {"FileSetKeyValue", -1,
     [](Fixture &f) {
         return TLIBCFileSetKeyValue(f.settings.c_str(), "bravo_setting_key",
                                     "a new value for bravo", nullptr);
     }},
    {"FileRemoveKey", -1,
     [](Fixture &f) { return TLIBCFileRemoveKey(f.settings.c_str(), "alpha_setting_key"); }},
    {"FileSetKeys", -1,
     [](Fixture &f) { return TLIBCFileSetKeys(f.settings.c_str(), f.hash, nullptr, nullptr); }},
    {"FileAddLine", -1,
     [](Fixture &f) {
         return TLIBCFileAddLine(f.lines.c_str(), "second line", "a line added after the second",
                                 TLIBC_MATCH_NOCASE);
     }},
    {"FileSetLine", -1,
     [](Fixture &f) {
         return TLIBCFileSetLine(f.lines.c_str(), "first line", "a line that replaces the first",
                                 0);
     }},
    {"FileRemoveLine", -1,
     [](Fixture &f) { return TLIBCFileRemoveLine(f.lines.c_str(), "first line"); }},
    {"FileGetKeyValue", -1,
     [](Fixture &f) {
         char value[64];
         return TLIBCFileGetKeyValue(f.settings.c_str(), "bravo_setting_key", value, sizeof(value),
                                     0);
     }},
    {"FileGetLine", -1,
     [](Fixture &f) {
         char line[64];
         return TLIBCFileGetLine(f.lines.c_str(), "Second", line, sizeof(line), 0);
     }},
    {"FileGetKeys", -1,
     [](Fixture &f) { return TLIBCFileGetKeys(f.settings.c_str(), nullptr, &f.hash, "="); }},
    {"FileLineMatch", -1,
     [](Fixture &) {
         return TLIBCFileLineMatch("A Line Of Mixed Case Text", "line of mixed case text",
                                   TLIBC_MATCH_NOCASE);
     }},
    {"FileEnumDir", -1,
     [](Fixture &f) {
         return TLIBCFileEnumDir(f.dir.c_str(), ".conf", &f.list, TLIBC_MATCH_FILE);
     }},
    {"FileTempfileOpen", 0,
     [](Fixture &f) {
         FILE *stream = TLIBCFileTempfileOpen(f.tempName.data());
         if (stream != nullptr) {
             std::fclose(stream);
             std::remove(f.tempName.c_str());
         }
         return pointer_result(stream);
     }},
    {"FileGetSection", -1,
     [](Fixture &f) {
         return TLIBCFileGetSection(f.sections.c_str(), "second_section_name", &f.hash);
     }},
    {"FileAddSection", -1,
     [](Fixture &f) {
         return TLIBCFileAddSection(f.sections.c_str(), "third_section_name", f.hash, nullptr);
     }},
    {"SzListOr", 0, [](Fixture &f) { return pointer_result(TLIBCSzListOr(&f.list, f.other, 0)); }},
    {"CryptSzEncrypt", 0,
     [](Fixture &) {
         char stored[64];
         return pointer_result(TLIBCryptSzEncrypt("a clear text password", stored, sizeof(stored)));
     }},
    {"PluginInit", 0,
     [](Fixture &) {
         PTLIBPLUGIN plugin = TLIBCPluginInit("a_plugin_with_a_long_name");
         if (plugin != nullptr) {
             TLIBCPluginExit(plugin);
         }
         return pointer_result(plugin);
     }},
    {"PluginParamSet", -1,
     [](Fixture &f) {
         return TLIBCPluginParamSet(f.plugin, "PARAMETER_NAME_LONGER_THAN_INLINE", "its value");
     }},
    {"PluginRun", -1, [](Fixture &f) { return TLIBCPluginRun(f.plugin, "start", "pre"); }},
    {"LogRecordConvert", std::nullopt,
     [](Fixture &f) {
         FILE *out = std::fopen(f.converted.c_str(), "w");
         TARNLogRecordConvert(out, f.record.data(), f.record.size());
         std::fclose(out);
         std::remove(f.converted.c_str());
         return 0L;
     }},
};

class BoundaryTest : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(BoundaryTest, AllocationFailureIsReportedAsOutOfMemory) {
    const BoundaryCase &routine = GetParam();
    Fixture fixture;
    constexpr long kMostAllocations = 10000;
    long n = 0;
    for (; n < kMostAllocations; ++n) {
        fixture.reset();
        TLIBCErrSet(0);
        long result = 0;
        if (!run_failing_from(n, [&] { result = routine.call(fixture); })) {
            break; // the call got through without meeting a failure
        }
        SCOPED_TRACE("allocations failing from number " + std::to_string(n));
        if (routine.failure) {
            EXPECT_EQ(*routine.failure, result);
        }
        EXPECT_EQ(TLIBC_ERR_OUT_OF_MEMORY, TLIBCErrGet());
        fixture.expect_untouched();
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GT(n, 0) << "the call never allocated";
    EXPECT_LT(n, kMostAllocations);
    if (routine.failure) {
        fixture.reset();
        EXPECT_NE(*routine.failure, routine.call(fixture)) << "the call fails with memory to spare";
    }
}

INSTANTIATE_TEST_SUITE_P(SdkRoutines, BoundaryTest, ::testing::ValuesIn(kCases),
                         [](const auto &param) { return std::string(param.param.name); });

} // namespace
