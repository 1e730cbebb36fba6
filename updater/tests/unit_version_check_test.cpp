/*
 * Tests the version reading and gating routines on files written into temporary directories.
 * write_installed and write_package build key="value" files from default maps changed by a list of
 * edits, and parameterized tables then drive UPDTGetSysVersion, UPDTGetPatchVersion,
 * UPDTCheckVersion and UPDTCheckModel. A failing routine returns -1 and writes its error code; a
 * passing one returns 0 and leaves the code variable at the kNoCode sentinel, which every test
 * checks. The version rule tests skip outside the private mount namespace because a refusal writes
 * the fixed report files.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "run_settings.h"
#include "temp_dir.h"
#include "unit_private_paths.h"
#include "version_check.h"

namespace {

// Ten thousand characters, far past any length the readers keep, to show that oversized values are
// cut or saturated instead of refused.
const std::string kLong(10000, 'x');
const std::string kLongDigits(10000, '9');

/* A key set to a value, or removed when the value is absent. */
struct Edit {
    std::string key;
    std::optional<std::string> value;
};

using KeyValues = std::map<std::string, std::string>;

// Edits apply in order, so a later edit of the same key wins; erasing an absent key does nothing.
void apply(KeyValues &values, const std::vector<Edit> &edits) {
    for (const Edit &edit : edits) {
        if (edit.value) {
            values[edit.key] = *edit.value;
        } else {
            values.erase(edit.key);
        }
    }
}

// std::map iterates in sorted key order, so lines come out alphabetically, each as key="value"; an
// empty map gives an empty file.
void write_key_values(const std::string &path, const KeyValues &values) {
    std::string text;
    for (const auto &[key, value] : values) {
        text += key + "=\"" + value + "\"\n";
    }
    tarntest::write_file(path, text);
}

/* An installed system below a root directory: "unique" goes to tarninfo.conf, the rest to
 * VERSION. */
void write_installed(const tarntest::TempDir &root, const std::vector<Edit> &edits) {
    // The defaults make a valid record: major 4, minor 1 and build 1234, whose version is 4*100 +
    // 1 = 401.
    KeyValues values{{"unique", "tarn_x86_ds"},
                     {"majorversion", "4"},
                     {"minorversion", "1"},
                     {"buildphase", "0"},
                     {"buildnumber", "1234"}};
    apply(values, edits);
    std::filesystem::create_directories(root.path() / "etc.defaults");
    KeyValues info;
    // extract moves the unique entry out of values, so VERSION never holds it; when an edit
    // removed unique, tarninfo.conf is written with no lines.
    if (auto unique = values.find("unique"); unique != values.end()) {
        info.insert(values.extract(unique));
    }
    write_key_values(root.file("etc.defaults/tarninfo.conf"), info);
    write_key_values(root.file("etc.defaults/VERSION"), values);
}

void write_package(const tarntest::TempDir &dir, const std::vector<Edit> &edits) {
    // Defaults for release 4.2, build 1300 and version 402, newer than the installed defaults,
    // with the three size keys the package reader needs.
    KeyValues values{{"unique", "tarn_x86_ds"},      {"majorversion", "4"},
                     {"minorversion", "2"},          {"buildphase", "0"},
                     {"buildnumber", "1300"},        {"extractsize", "204800"},
                     {"packageextractsize", "1000"}, {"indexdbextractsize", "64"}};
    apply(values, edits);
    write_key_values(dir.file("VERSION"), values);
}

// A value no routine is expected to write, so finding it unchanged shows the code was left
// untouched.
constexpr int kNoCode = -77;

struct SysWant {
    std::string unique;
    // version is expected as major*100 + minor%100; the field order differs from PatchWant's.
    int32_t major, minor, version, buildnumber, buildphase;
};

struct SysCase {
    const char *name;
    std::vector<Edit> edits;
    int code; // 0: read succeeds with the record below
    SysWant want;
};

class SysVersionTest : public testing::TestWithParam<SysCase> {};

// Each case gets a fresh root, so no case sees another's files.
TEST_P(SysVersionTest, ReadsInstalledSystem) {
    const SysCase &c = GetParam();
    tarntest::TempDir root;
    write_installed(root, c.edits);
    UPDTSysVersion sys{};
    int code = kNoCode;
    int result = UPDTGetSysVersion(root.path().c_str(), &sys, &code);
    // A failing case checks only the return value and the code; the record is not compared.
    if (c.code != 0) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(code, c.code);
        return;
    }
    ASSERT_EQ(result, 0);
    // A successful read must not write the code.
    EXPECT_EQ(code, kNoCode);
    EXPECT_EQ(sys.unique, c.want.unique);
    EXPECT_EQ(sys.major, c.want.major);
    EXPECT_EQ(sys.minor, c.want.minor);
    EXPECT_EQ(sys.version, c.want.version);
    EXPECT_EQ(sys.buildnumber, c.want.buildnumber);
    EXPECT_EQ(sys.buildphase, c.want.buildphase);
}

// Worked rows: minor 123 gives 4*100 + 123%100 = 423; major 1234 with minor 1 gives 123401; 9999
// twice gives 999900 + 99 = 999999. buildphase "rc" reads as 0 and "2beta" as 2, but a buildnumber
// of "abc" or 0 is refused. Major 0 with minor 99 gives version 99 and is refused, while major 1
// with minor 0 gives exactly 100 and passes. A 16-digit buildphase saturates at INT32_MAX.
INSTANTIATE_TEST_SUITE_P(
    Files, SysVersionTest,
    testing::Values(
        SysCase{"Plain", {}, 0, {"tarn_x86_ds", 4, 1, 401, 1234, 0}},
        SysCase{"MinorCountsModulo100",
                {{"minorversion", "123"}},
                0,
                {"tarn_x86_ds", 4, 123, 423, 1234, 0}},
        SysCase{
            "BuildPhaseTextIsZero", {{"buildphase", "rc"}}, 0, {"tarn_x86_ds", 4, 1, 401, 1234, 0}},
        SysCase{"LeadingDigitsOnly",
                {{"buildnumber", "1234abc"}, {"buildphase", "2beta"}},
                0,
                {"tarn_x86_ds", 4, 1, 401, 1234, 2}},
        SysCase{"MajorOneIsReadable",
                {{"majorversion", "1"}, {"minorversion", "0"}},
                0,
                {"tarn_x86_ds", 1, 0, 100, 1234, 0}},
        // Values are cut to 32, 4, 4, 16 and 8 characters before conversion.
        SysCase{"LongValuesAreCut",
                {{"unique", "tarn_x86_ds_0123456789abcdefghijklmnop"},
                 {"majorversion", "12345"},
                 {"buildnumber", "123456789"},
                 {"buildphase", "12345678901234567890"}},
                0,
                {"tarn_x86_ds_0123456789abcdefghij", 1234, 1, 123401, 12345678, INT32_MAX}},
        SysCase{"TenThousandCharacterValues",
                {{"unique", kLong},
                 {"majorversion", kLongDigits},
                 {"minorversion", kLongDigits},
                 {"buildphase", kLongDigits},
                 {"buildnumber", kLongDigits}},
                0,
                {std::string(32, 'x'), 9999, 9999, 999999, 99999999, INT32_MAX}},
        SysCase{"NoUnique", {{"unique", std::nullopt}}, UPDT_ERR_SYS_MODEL, {}},
        SysCase{"NoMajor", {{"majorversion", std::nullopt}}, UPDT_ERR_SYS_VERSION, {}},
        SysCase{"NoMinor", {{"minorversion", std::nullopt}}, UPDT_ERR_SYS_VERSION, {}},
        SysCase{"NoBuildPhase", {{"buildphase", std::nullopt}}, UPDT_ERR_SYS_VERSION, {}},
        SysCase{"NoBuildNumber", {{"buildnumber", std::nullopt}}, UPDT_ERR_SYS_VERSION, {}},
        SysCase{"BuildNumberZero", {{"buildnumber", "0"}}, UPDT_ERR_SYS_VERSION, {}},
        SysCase{"BuildNumberText", {{"buildnumber", "abc"}}, UPDT_ERR_SYS_VERSION, {}},
        SysCase{"VersionBelow100",
                {{"majorversion", "0"}, {"minorversion", "99"}},
                UPDT_ERR_SYS_VERSION,
                {}},
        SysCase{"MajorText", {{"majorversion", "four"}}, UPDT_ERR_SYS_VERSION, {}}),
    [](const testing::TestParamInfo<SysCase> &named) { return named.param.name; });

TEST(SysVersion, MissingFilesGiveTheirCodes) {
    tarntest::TempDir root;
    UPDTSysVersion sys{};
    int code = kNoCode;
    // With an empty root the model code is reported.
    EXPECT_EQ(UPDTGetSysVersion(root.path().c_str(), &sys, &code), -1);
    EXPECT_EQ(code, UPDT_ERR_SYS_MODEL);

    // Once tarninfo.conf exists, only VERSION is taken away, so the failure now gives the version
    // code.
    write_installed(root, {});
    std::filesystem::remove(root.file("etc.defaults/VERSION"));
    code = kNoCode;
    EXPECT_EQ(UPDTGetSysVersion(root.path().c_str(), &sys, &code), -1);
    EXPECT_EQ(code, UPDT_ERR_SYS_VERSION);
}

struct PatchWant {
    std::string unique;
    // The order here is major, minor, buildphase, buildnumber, version, unlike SysWant, so case
    // rows must follow it.
    int32_t major, minor, buildphase, buildnumber, version;
    int64_t extractsize, packageextractsize, indexdbextractsize;
};

struct PatchCase {
    const char *name;
    std::vector<Edit> edits;
    int code;
    PatchWant want;
};

class PatchVersionTest : public testing::TestWithParam<PatchCase> {};

TEST_P(PatchVersionTest, ReadsPackageVersionFile) {
    const PatchCase &c = GetParam();
    tarntest::TempDir dir;
    write_package(dir, c.edits);
    UPDTPatchVersion patch{};
    int code = kNoCode;
    int result = UPDTGetPatchVersion(dir.path().c_str(), &patch, &code);
    if (c.code != 0) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(code, c.code);
        return;
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(code, kNoCode);
    EXPECT_EQ(patch.unique, c.want.unique);
    EXPECT_EQ(patch.major, c.want.major);
    EXPECT_EQ(patch.minor, c.want.minor);
    EXPECT_EQ(patch.buildphase, c.want.buildphase);
    EXPECT_EQ(patch.buildnumber, c.want.buildnumber);
    EXPECT_EQ(patch.version, c.want.version);
    EXPECT_EQ(patch.extractsize, c.want.extractsize);
    EXPECT_EQ(patch.packageextractsize, c.want.packageextractsize);
    EXPECT_EQ(patch.indexdbextractsize, c.want.indexdbextractsize);
}

// Sizes are 64-bit: 8589934592 (2^33) is kept whole, text and empty sizes read as 0, and digit
// runs out of range saturate at INT64_MAX and INT64_MIN. Each size key must be present, and as for
// the installed system a build number of 0 or a version below 100 is refused.
INSTANTIATE_TEST_SUITE_P(
    Files, PatchVersionTest,
    testing::Values(
        PatchCase{"Plain", {}, 0, {"tarn_x86_ds", 4, 2, 0, 1300, 402, 204800, 1000, 64}},
        PatchCase{"SizesBeyond32Bits",
                  {{"extractsize", "8589934592"}, {"minorversion", "123"}},
                  0,
                  {"tarn_x86_ds", 4, 123, 0, 1300, 423, 8589934592, 1000, 64}},
        PatchCase{"TextSizesAreZero",
                  {{"extractsize", "none"}, {"packageextractsize", ""}},
                  0,
                  {"tarn_x86_ds", 4, 2, 0, 1300, 402, 0, 0, 64}},
        PatchCase{"TenThousandCharacterValues",
                  {{"unique", kLong},
                   {"buildnumber", kLongDigits},
                   {"extractsize", kLongDigits},
                   {"indexdbextractsize", "-" + kLongDigits}},
                  0,
                  {std::string(32, 'x'), 4, 2, 0, 99999999, 402, INT64_MAX, 1000, INT64_MIN}},
        PatchCase{"NoUnique", {{"unique", std::nullopt}}, UPDT_ERR_PATCH_MODEL, {}},
        PatchCase{"NoMajor", {{"majorversion", std::nullopt}}, UPDT_ERR_PATCH_VERSION, {}},
        PatchCase{"NoMinor", {{"minorversion", std::nullopt}}, UPDT_ERR_PATCH_VERSION, {}},
        PatchCase{"NoBuildPhase", {{"buildphase", std::nullopt}}, UPDT_ERR_PATCH_VERSION, {}},
        PatchCase{"NoBuildNumber", {{"buildnumber", std::nullopt}}, UPDT_ERR_PATCH_VERSION, {}},
        PatchCase{"NoExtractSize", {{"extractsize", std::nullopt}}, UPDT_ERR_PATCH_VERSION, {}},
        PatchCase{
            "NoPackageSize", {{"packageextractsize", std::nullopt}}, UPDT_ERR_PATCH_VERSION, {}},
        PatchCase{
            "NoIndexDbSize", {{"indexdbextractsize", std::nullopt}}, UPDT_ERR_PATCH_VERSION, {}},
        PatchCase{"BuildNumberZero", {{"buildnumber", "0"}}, UPDT_ERR_PATCH_VERSION, {}},
        PatchCase{"VersionBelow100",
                  {{"majorversion", "0"}, {"minorversion", "50"}},
                  UPDT_ERR_PATCH_VERSION,
                  {}}),
    [](const testing::TestParamInfo<PatchCase> &named) { return named.param.name; });

/* The VERSION file itself must be a non-empty regular file its owner may read. */
struct VersionFileCase {
    const char *name;
    // Builds the directory content before the read; code 0 means the read must succeed.
    void (*prepare)(const tarntest::TempDir &dir);
    int code;
};

class PatchVersionFileTest : public testing::TestWithParam<VersionFileCase> {};

TEST_P(PatchVersionFileTest, ChecksTheFileBeforeReading) {
    tarntest::TempDir dir;
    GetParam().prepare(dir);
    UPDTPatchVersion patch{};
    int code = kNoCode;
    int result = UPDTGetPatchVersion(dir.path().c_str(), &patch, &code);
    // Success means the return is 0 and the code stays at kNoCode.
    EXPECT_EQ(result, GetParam().code == 0 ? 0 : -1);
    EXPECT_EQ(code, GetParam().code == 0 ? kNoCode : GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PatchVersionFileTest,
    testing::Values(
        VersionFileCase{"Missing", [](const tarntest::TempDir &) {}, UPDT_ERR_PATCH_VERSION},
        VersionFileCase{
            "Empty",
            [](const tarntest::TempDir &dir) { tarntest::write_file(dir.file("VERSION"), ""); },
            UPDT_ERR_PATCH_VERSION},
        VersionFileCase{"Directory",
                        [](const tarntest::TempDir &dir) {
                            // A directory named VERSION exists but is not a regular file, so it is
                            // refused.
                            std::filesystem::create_directory(dir.file("VERSION"));
                        },
                        UPDT_ERR_PATCH_VERSION},
        VersionFileCase{
            "Fifo", [](const tarntest::TempDir &dir) { mkfifo(dir.file("VERSION").c_str(), 0644); },
            UPDT_ERR_PATCH_VERSION},
        // The rule is on the mode bits, so it holds even for root, who could read the file.
        VersionFileCase{"NoOwnerRead",
                        [](const tarntest::TempDir &dir) {
                            write_package(dir, {});
                            // 0200 leaves the owner write permission only.
                            chmod(dir.file("VERSION").c_str(), 0200);
                        },
                        UPDT_ERR_PATCH_VERSION},
        VersionFileCase{"OwnerReadOnly",
                        [](const tarntest::TempDir &dir) {
                            write_package(dir, {});
                            // Owner read alone is enough for the file to be accepted.
                            chmod(dir.file("VERSION").c_str(), 0400);
                        },
                        0},
        VersionFileCase{"SymlinkToRegularFile",
                        [](const tarntest::TempDir &dir) {
                            write_package(dir, {});
                            std::filesystem::rename(dir.file("VERSION"), dir.file("real"));
                            // The relative target resolves in the link's own directory; the reader
                            // follows the link to the regular file, so this case passes.
                            std::filesystem::create_symlink("real", dir.file("VERSION"));
                        },
                        0}),
    [](const testing::TestParamInfo<VersionFileCase> &named) { return named.param.name; });

struct GateCase {
    const char *name;
    // Only the fields the rules read are set; sysVersion is the combined major*100 + minor number.
    int32_t sysMajor, sysVersion, sysBuild;
    int32_t patchMajor, patchBuild;
    // Passed unchanged as the third and fourth arguments of UPDTCheckVersion.
    int networkInstall, allowEqualBuild;
    int code; // 0: passes
};

// A refused release leaves its extra message and a log entry in the fixed report files.
class CheckVersionTest : public testing::TestWithParam<GateCase> {
  protected:
    // Skipping here keeps a run without root from writing the host's report files.
    void SetUp() override {
        if (!InPrivateAppliancePaths()) {
            GTEST_SKIP() << "needs root: the check writes the fixed report files";
        }
    }
};

TEST_P(CheckVersionTest, AppliesFirstFailingRule) {
    const GateCase &c = GetParam();
    UPDTSysVersion sys{};
    sys.major = c.sysMajor;
    sys.version = c.sysVersion;
    sys.buildnumber = c.sysBuild;
    UPDTPatchVersion patch{};
    patch.major = c.patchMajor;
    // The package version is fixed at 402; the rows vary only the majors, the installed version
    // and the build numbers.
    patch.version = 402;
    patch.buildnumber = c.patchBuild;
    int code = kNoCode;
    int result = UPDTCheckVersion(&sys, &patch, c.networkInstall, c.allowEqualBuild, &code);
    EXPECT_EQ(result, c.code == 0 ? 0 : -1);
    EXPECT_EQ(code, c.code == 0 ? kNoCode : c.code);
}

// The rows show the rule order. A major of 1 on either side is refused first, even with a higher
// installed build and with both flags set. Next, without network install, installed releases 200,
// 201 and 309 are too old while 400 passes, and network install lets all four through. Last, the
// package build must be above the installed one; an equal build passes only in the row with both
// flags set.
INSTANTIATE_TEST_SUITE_P(
    Rules, CheckVersionTest,
    testing::Values(
        GateCase{"InstalledMajorOne", 1, 150, 1000, 4, 1300, 0, 0, UPDT_ERR_MAJOR_TOO_OLD},
        GateCase{"InstalledMajorOneNetwork", 1, 150, 1000, 4, 1300, 1, 1, UPDT_ERR_MAJOR_TOO_OLD},
        GateCase{"PackageMajorOne", 4, 401, 1000, 1, 1300, 0, 0, UPDT_ERR_MAJOR_TOO_OLD},
        GateCase{"MajorRuleBeforeBuildRule", 1, 150, 2000, 4, 1300, 0, 0, UPDT_ERR_MAJOR_TOO_OLD},
        GateCase{"Release200", 2, 200, 1000, 4, 1300, 0, 0, UPDT_ERR_TOO_OLD},
        GateCase{"Release201", 2, 201, 1000, 4, 1300, 0, 0, UPDT_ERR_TOO_OLD},
        GateCase{"Release309", 3, 309, 1000, 4, 1300, 0, 0, UPDT_ERR_TOO_OLD},
        GateCase{"Release400", 4, 400, 1000, 4, 1300, 0, 0, 0},
        GateCase{"Release200Network", 2, 200, 1000, 4, 1300, 1, 0, 0},
        GateCase{"Release201Network", 2, 201, 1000, 4, 1300, 1, 0, 0},
        GateCase{"Release309Network", 3, 309, 1000, 4, 1300, 1, 0, 0},
        GateCase{"Release400Network", 4, 400, 1000, 4, 1300, 1, 0, 0},
        GateCase{"OldReleaseBeforeBuildRule", 3, 309, 2000, 4, 1300, 0, 1, UPDT_ERR_TOO_OLD},
        GateCase{"SameBuildInAnalysis", 4, 401, 1300, 4, 1300, 0, 0, UPDT_ERR_BUILD_NUMBER},
        GateCase{"SameBuildOnDisk", 4, 401, 1300, 4, 1300, 1, 1, 0},
        GateCase{"OlderBuildOnDisk", 4, 401, 1301, 4, 1300, 1, 1, UPDT_ERR_BUILD_NUMBER},
        GateCase{"NewerBuild", 4, 401, 1299, 4, 1300, 0, 0, 0}),
    [](const testing::TestParamInfo<GateCase> &named) { return named.param.name; });

struct ModelCase {
    const char *name;
    const char *sysUnique;
    const char *patchUnique;
    int code;
};

class CheckModelTest : public testing::TestWithParam<ModelCase> {};

TEST_P(CheckModelTest, ComparesIdentifiersIgnoringCase) {
    UPDTSysVersion sys{};
    UPDTPatchVersion patch{};
    // UPDT_UNIQUE_MAX bounds the copy; the longest identifier in the rows is 32 characters.
    strncpy(sys.unique, GetParam().sysUnique, UPDT_UNIQUE_MAX);
    strncpy(patch.unique, GetParam().patchUnique, UPDT_UNIQUE_MAX);
    int code = kNoCode;
    int result = UPDTCheckModel(&sys, &patch, &code);
    EXPECT_EQ(result, GetParam().code == 0 ? 0 : -1);
    EXPECT_EQ(code, GetParam().code == 0 ? kNoCode : GetParam().code);
}

// Prefix shows that whole strings are compared; LastKeptCharacter differs only in the 32nd
// character and still mismatches.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, CheckModelTest,
    testing::Values(ModelCase{"Same", "tarn_x86_ds", "tarn_x86_ds", 0},
                    ModelCase{"CaseOnly", "TARN_x86_DS", "tarn_X86_ds", 0},
                    ModelCase{"Different", "tarn_x86_ds", "tarn_arm_ds", UPDT_ERR_MODEL_MISMATCH},
                    ModelCase{"Prefix", "tarn_x86", "tarn_x86_ds", UPDT_ERR_MODEL_MISMATCH},
                    ModelCase{"LastKeptCharacter", "0123456789abcdef0123456789abcdeX",
                              "0123456789abcdef0123456789abcdeY", UPDT_ERR_MODEL_MISMATCH}),
    [](const testing::TestParamInfo<ModelCase> &named) { return named.param.name; });

// Both identifiers share 32 characters and differ only after them; the readers keep 32 characters
// of each, so the model check finds them equal.
TEST(CheckModel, IdentifiersDifferingBeyond32CharactersAreEqual) {
    tarntest::TempDir root, package;
    const std::string common(32, 'm');
    write_installed(root, {{"unique", common + "_system"}});
    write_package(package, {{"unique", common + "_package"}});
    UPDTSysVersion sys{};
    UPDTPatchVersion patch{};
    int code = kNoCode;
    // code is shared by all three calls, so the final check covers each of them.
    ASSERT_EQ(UPDTGetSysVersion(root.path().c_str(), &sys, &code), 0);
    ASSERT_EQ(UPDTGetPatchVersion(package.path().c_str(), &patch, &code), 0);
    EXPECT_EQ(UPDTCheckModel(&sys, &patch, &code), 0);
    EXPECT_EQ(code, kNoCode);
}

TEST(VersionCheck, MissingArgumentsLeaveCodeUntouched) {
    tarntest::TempDir dir;
    UPDTSysVersion sys{};
    UPDTPatchVersion patch{};
    int code = kNoCode;
    // A null path or record gives -1 without writing the code.
    EXPECT_EQ(UPDTGetSysVersion(nullptr, &sys, &code), -1);
    EXPECT_EQ(UPDTGetSysVersion(dir.path().c_str(), nullptr, &code), -1);
    EXPECT_EQ(UPDTGetPatchVersion(nullptr, &patch, &code), -1);
    EXPECT_EQ(UPDTGetPatchVersion(dir.path().c_str(), nullptr, &code), -1);
    EXPECT_EQ(UPDTCheckVersion(nullptr, &patch, 0, 0, &code), -1);
    EXPECT_EQ(UPDTCheckVersion(&sys, nullptr, 0, 0, &code), -1);
    EXPECT_EQ(UPDTCheckModel(nullptr, &patch, &code), -1);
    EXPECT_EQ(UPDTCheckModel(&sys, nullptr, &code), -1);
    EXPECT_EQ(code, kNoCode);
    // With a null code pointer each routine returns -1 as well.
    EXPECT_EQ(UPDTGetSysVersion(dir.path().c_str(), &sys, nullptr), -1);
    EXPECT_EQ(UPDTGetPatchVersion(dir.path().c_str(), &patch, nullptr), -1);
    EXPECT_EQ(UPDTCheckVersion(&sys, &patch, 0, 0, nullptr), -1);
    EXPECT_EQ(UPDTCheckModel(&sys, &patch, nullptr), -1);
}

} // namespace
