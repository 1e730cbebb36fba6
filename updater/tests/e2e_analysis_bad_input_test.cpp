// Bad version data through the real updater in the emulated appliance: each gives its result
// code in phase A, stages nothing and never reports success.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "e2e_support.h"

namespace {

using e2e::installed_release;
using e2e::KeyValues;
using e2e::logged;
using e2e::package_release;
using e2e::with;

// Pattern for the "file:line " prefix of each logged message; the expected text is escaped and
// appended to it.
const std::string &kLine = e2e::kSourcePosition;
// Ten thousand digits, far larger than a 64-bit number can hold; kLongText is far longer than any
// key keeps.
const std::string kLong(10000, '9');
const std::string kLongText(10000, 'x');

class BadInput : public e2e::UpdaterAppliance {};

// A VERSION that is not a readable, non-empty regular file is refused before it is read.
TEST_F(BadInput, UnusableVersionFileGivesCode7) {
    struct Case {
        const char *name;
        void (*arrange)(const tarnsim::SimRoot &);
    };
    // The package VERSION is made empty, a directory holding a file, a write-only file (mode
    // 0200), or absent.
    const Case cases[] = {
        {"empty", [](const tarnsim::SimRoot &root) { root.write(e2e::kPackageVersion, ""); }},
        {"directory",
         [](const tarnsim::SimRoot &root) {
             std::filesystem::remove(root.host(e2e::kPackageVersion));
             root.mkdir(e2e::kPackageVersion);
             root.write(e2e::kPackageVersion + "/unique", "x");
         }},
        {"write only",
         [](const tarnsim::SimRoot &root) {
             root.write(e2e::kPackageVersion, e2e::key_value_text(package_release()), 0200);
         }},
        {"missing",
         [](const tarnsim::SimRoot &root) {
             std::filesystem::remove(root.host(e2e::kPackageVersion));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, its directory included, so write_package starts each
        // case from a regular file before arrange changes it.
        std::filesystem::remove_all(root_.host(e2e::kPackageVersion));
        write_package(package_release());
        c.arrange(root_);
        tarnsim::RunResult r = run_updater();
        // Every case ends in phase A with code 7, key error_read_patch_ver and no extramsg, and
        // the log names the package VERSION path.
        expect_analysis_failure(r, 7, "error_read_patch_ver", "");
        EXPECT_TRUE(
            logged(r, kLine + e2e::regex_escape("the file [" + e2e::kPackageVersion + "]")));
    }
}

// One bad VERSION value: which file and key get it, and the code, result key, log line and
// extramsg it must produce. message stays empty when no extramsg is expected.
struct BadValue {
    const char *name;
    bool inPackage; /* else in the installed VERSION */
    const char *key;
    std::string value;
    int code;
    const char *resultKey;
    std::string logLine; /* whole message after "file:line " */
    std::string message = "";
};

// Makes failure output show the case name instead of a byte dump.
void PrintTo(const BadValue &c, std::ostream *out) {
    *out << c.name;
}

class BadValues : public e2e::UpdaterAppliance, public testing::WithParamInterface<BadValue> {};

TEST_P(BadValues, GiveTheirCodeInPhaseA) {
    const BadValue &c = GetParam();
    if (c.inPackage) {
        write_package(with(package_release(), c.key, c.value));
    } else {
        write_installed(with(installed_release(), c.key, c.value));
    }
    // Gives the data volume rule an internal volume to measure, which the huge packageextractsize
    // case needs in order to be refused. With no volumes that rule passes.
    root_.add_volume("/volume2", "1M");
    tarnsim::RunResult r = run_updater();
    expect_analysis_failure(r, c.code, c.resultKey, c.message);
    EXPECT_TRUE(logged(r, kLine + e2e::regex_escape(c.logLine)))
        << testing::PrintToString(e2e::messages_of(r));
}

// The largest signed 64-bit value. The log shows it as the requirement for a 10000-digit
// extractsize, so the size stops at that maximum instead of wrapping.
const std::string kHugeRequired = "9223372036854775807";

// Text in a number field gives 7 in the package VERSION and 6 in the installed one. The long
// values show the lengths kept in the log: 32 characters of the package model, 4 of the package
// major version and 8 of the installed build number.
INSTANTIATE_TEST_SUITE_P(
    PhaseA, BadValues,
    testing::Values(
        BadValue{"PackageMajorText", true, "majorversion", "four", 7, "error_read_patch_ver",
                 "bad buildnumber or version of patch in [/volume1/upd@te/VERSION]: 1100, four, "
                 "3"},
        BadValue{"PackageBuildNumberText", true, "buildnumber", "build", 7, "error_read_patch_ver",
                 "bad buildnumber or version of patch in [/volume1/upd@te/VERSION]: build, 4, 3"},
        BadValue{"InstalledBuildNumberText", false, "buildnumber", "build", 6, "error_read_ver",
                 "bad buildnumber or version of system in [/]: build, 4, 2"},
        BadValue{"InstalledMajorText", false, "majorversion", "x", 6, "error_read_ver",
                 "bad buildnumber or version of system in [/]: 1000, x, 2"},
        // Values of 10000 characters are cut to the length each key keeps.
        BadValue{"PackageModel10000", true, "unique", kLongText, 12, "error_company",
                 "Org Unique = [tarn_x86_test], New Unique=[" + kLongText.substr(0, 32) + "]"},
        BadValue{"PackageMajor10000", true, "majorversion", kLongText, 7, "error_read_patch_ver",
                 "bad buildnumber or version of patch in [/volume1/upd@te/VERSION]: 1100, xxxx, "
                 "3"},
        BadValue{"InstalledBuildNumber10000", false, "buildnumber", kLongText, 6, "error_read_ver",
                 "bad buildnumber or version of system in [/]: xxxxxxxx, 4, 2"},
        // A size too big for any number must not wrap around into a small one.
        BadValue{"PackageExtractSize10000", true, "extractsize", kLong, 16, "error_bootmedia_space",
                 "System Partition is not sufficient. (361431 < " + kHugeRequired + ")",
                 "System volume is insufficient to extract upgrade patch, please backup all "
                 "files and restore to factory default."},
        BadValue{"PackagePackageSize10000", true, "packageextractsize", kLong, 16,
                 "error_bootmedia_space", "CheckPackageSize, err=-1",
                 "Insufficient capacity for update. Please make sure the volume has at least "
                 "9007199254740992.00 MB available."}),
    e2e::CaseName());

} // namespace
