// Phase A seen from outside: every result the analysis can end an update with, through the real
// updater in the emulated appliance, with its log line, message file and final progress record.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::installed_release;
using e2e::KeyValues;
using e2e::logged;
using e2e::package_release;
using e2e::with;

// One way phase A can end: the expected code, result key, log line and extramsg, and the installed
// and package data to run with. Each case overrides only the field it breaks. Designated
// initializers must follow declaration order, so .message is always given before .installed,
// .unique, .package or .networkInstall.
struct AnalysisFailure {
    const char *name;
    int code;
    const char *resultKey;
    std::string logLine; /* the message after "file:line " */
    std::string message; /* "extramsg"; empty: none */
    KeyValues installed = installed_release();
    // The installed model identifier. nullopt leaves it unwritten, as the InstalledModelMissing
    // case needs.
    std::optional<std::string> unique = e2e::kModel;
    KeyValues package = package_release();
    // When true, the test removes /initrd before the run.
    bool networkInstall = false;
};

void PrintTo(const AnalysisFailure &c, std::ostream *out) {
    *out << c.name;
}

// Fixture for the parameterised cases; AnalysisRun holds the single runs.
class AnalysisResult : public e2e::UpdaterAppliance,
                       public testing::WithParamInterface<AnalysisFailure> {};
class AnalysisRun : public e2e::UpdaterAppliance {};

TEST_P(AnalysisResult, EndsInPhaseAWithItsCodeLogLineAndMessage) {
    const AnalysisFailure &c = GetParam();
    // Both VERSION files are written again for each parameter from the case's data.
    write_installed(c.installed, c.unique);
    write_package(c.package);
    if (c.networkInstall) {
        // Without /initrd the run takes the network installation path.
        std::filesystem::remove(root_.host("/initrd"));
    }
    tarnsim::RunResult r = run_updater();
    // An empty message means no extramsg is expected.
    expect_analysis_failure(r, c.code, c.resultKey, c.message);
    // The expected text is regex-escaped and matched after the source position prefix. On failure
    // every logged message is printed.
    EXPECT_TRUE(logged(r, e2e::kSourcePosition + e2e::regex_escape(c.logLine)))
        << testing::PrintToString(e2e::messages_of(r));
}

// Installed release data with its major and minor version replaced, e.g. installed_as("3", "9")
// gives release 3.9.
KeyValues installed_as(const char *major, const char *minor) {
    return with(with(installed_release(), "majorversion", major), "minorversion", minor);
}

// Package release data without the key, since with() drops a key given nullopt.
KeyValues package_without(const char *key) {
    return with(package_release(), key, std::nullopt);
}

// Package VERSION path as the version reader logs it.
const std::string kPatchVersionPath = "/volume1/upd@te/VERSION";

// Codes by cause: 5 no root device on a network install, 6 installed VERSION, 7 package VERSION, 8
// installed model, 10 same build number, 12 different model, 13 major version 1 on either side, 16
// system partition, 20 installed release too old. Traced: extractsize 351192 plus the 10240 KiB
// slack is 361432, one above the 361431 KiB partition. The old releases log major*100+minor, so
// 2.0 is 200, 2.1 is 201 and 3.9 is 309, and 2.0 alone is told to go to 2.2 first.
INSTANTIATE_TEST_SUITE_P(
    PhaseA, AnalysisResult,
    testing::Values(
        AnalysisFailure{.name = "NetworkInstallWithoutRootDevice",
                        .code = 5,
                        .resultKey = "error_bootmediaop",
                        .logLine = "fail to mount root partition at /tmpRoot",
                        .message = "",
                        .networkInstall = true},
        AnalysisFailure{.name = "InstalledBuildNumberMissing",
                        .code = 6,
                        .resultKey = "error_read_ver",
                        .logLine = "fail to read buildnumber in ///etc.defaults/VERSION",
                        .message = "",
                        .installed = with(installed_release(), "buildnumber", std::nullopt)},
        AnalysisFailure{.name = "InstalledBuildNumberZero",
                        .code = 6,
                        .resultKey = "error_read_ver",
                        .logLine = "bad buildnumber or version of system in [/]: 0, 4, 2",
                        .message = "",
                        .installed = with(installed_release(), "buildnumber", "0")},
        AnalysisFailure{.name = "PackageVersionEmpty",
                        .code = 7,
                        .resultKey = "error_read_patch_ver",
                        .logLine = "the file [" + kPatchVersionPath + "]",
                        .message = "",
                        .package = {}},
        AnalysisFailure{.name = "PackageMajorMissing",
                        .code = 7,
                        .resultKey = "error_read_patch_ver",
                        .logLine = "Fail to read new major version",
                        .message = "",
                        .package = package_without("majorversion")},
        AnalysisFailure{.name = "PackageMinorMissing",
                        .code = 7,
                        .resultKey = "error_read_patch_ver",
                        .logLine = "Fail to read new minor version",
                        .message = "",
                        .package = package_without("minorversion")},
        AnalysisFailure{.name = "PackageBuildPhaseMissing",
                        .code = 7,
                        .resultKey = "error_read_patch_ver",
                        .logLine = "Fail to read new build phase",
                        .message = "",
                        .package = package_without("buildphase")},
        AnalysisFailure{.name = "PackageBuildNumberMissing",
                        .code = 7,
                        .resultKey = "error_read_patch_ver",
                        .logLine = "Fail to read new build number",
                        .message = "",
                        .package = package_without("buildnumber")},
        AnalysisFailure{.name = "PackageExtractSizeMissing",
                        .code = 7,
                        .resultKey = "error_read_patch_ver",
                        .logLine = "Fail to get patch size",
                        .message = "",
                        .package = package_without("extractsize")},
        AnalysisFailure{.name = "PackagePackageSizeMissing",
                        .code = 7,
                        .resultKey = "error_read_patch_ver",
                        .logLine = "Fail to get package size",
                        .message = "",
                        .package = package_without("packageextractsize")},
        AnalysisFailure{.name = "PackageIndexDbSizeMissing",
                        .code = 7,
                        .resultKey = "error_read_patch_ver",
                        .logLine = "Fail to get indexdb size",
                        .message = "",
                        .package = package_without("indexdbextractsize")},
        AnalysisFailure{.name = "InstalledModelMissing",
                        .code = 8,
                        .resultKey = "error_read_mod",
                        .logLine = "fail to read company in ///etc.defaults/tarninfo.conf",
                        .message = "",
                        .unique = std::nullopt},
        AnalysisFailure{.name = "SameBuild",
                        .code = 10,
                        .resultKey = "error_version",
                        .logLine = "orgBuildNumber = 1000, newBuildNumber=1000",
                        .message = "",
                        .package = with(package_release(), "buildnumber", "1000")},
        AnalysisFailure{.name = "ModelDiffers",
                        .code = 12,
                        .resultKey = "error_company",
                        .logLine = "Org Unique = [tarn_x86_test], New Unique=[tarn_arm_other]",
                        .message = "",
                        .package = with(package_release(), "unique", "tarn_arm_other")},
        AnalysisFailure{.name = "InstalledMajorOne",
                        .code = 13,
                        .resultKey = "error_patch",
                        .logLine = "orgMajorVersion=1, patch version: 4",
                        .message = "",
                        .installed = installed_as("1", "5")},
        AnalysisFailure{.name = "PackageMajorOne",
                        .code = 13,
                        .resultKey = "error_patch",
                        .logLine = "orgMajorVersion=4, patch version: 1",
                        .message = "",
                        .package = with(package_release(), "majorversion", "1")},
        AnalysisFailure{.name = "SystemPartitionTooSmall",
                        .code = 16,
                        .resultKey = "error_bootmedia_space",
                        .logLine = "System Partition is not sufficient. (361431 < 361432)",
                        .message = "System volume is insufficient to extract upgrade patch, "
                                   "please backup all files and restore to factory default.",
                        .package = with(package_release(), "extractsize", "351192")},
        AnalysisFailure{.name = "Installed20",
                        .code = 20,
                        .resultKey = "error_update_unknown",
                        .logLine = "orgHXMVersion=200",
                        .message = "Please upgrade to HXM 2.2 first.",
                        .installed = installed_as("2", "0")},
        AnalysisFailure{.name = "Installed21",
                        .code = 20,
                        .resultKey = "error_update_unknown",
                        .logLine = "orgHXMVersion=201",
                        .message = "Please upgrade to HXM 4.0 first.",
                        .installed = installed_as("2", "1")},
        AnalysisFailure{.name = "Installed39",
                        .code = 20,
                        .resultKey = "error_update_unknown",
                        .logLine = "orgHXMVersion=309",
                        .message = "Please upgrade to HXM 4.0 first.",
                        .installed = installed_as("3", "9")}),
    e2e::CaseName());

// The model identifier of the package is the one failure of the version data that the log does
// not explain: nothing is logged by the version reader.
TEST_F(AnalysisRun, PackageWithoutModelEndsWithCode9AndNoLineOfItsOwn) {
    // A package VERSION that lacks the unique key; all else is the default release.
    write_package(with(package_release(), "unique", std::nullopt));
    tarnsim::RunResult r = run_updater();
    expect_analysis_failure(r, 9, "error_read_patch_mod", "");
    // The pattern matches any message from version_check.cpp, so this fails if the version reader
    // logs anything at all.
    EXPECT_FALSE(logged(r, R"(version_check\.cpp:\d+ .*)"))
        << testing::PrintToString(e2e::messages_of(r));
}

// Installed 4.0 is recent enough to be updated in place, and the older releases pass in the
// network installation environment (where the run then stops at the missing root device).
TEST_F(AnalysisRun, TooOldRuleSparesRelease40AndNetworkInstalls) {
    // One installed release and whether it runs as a network install.
    struct Case {
        const char *major;
        const char *minor;
        bool networkInstall;
    };
    // 4.0 runs as a normal install. 2.0 and 3.9, which give code 20 in a normal run, run here as
    // network installs.
    for (const Case &c : {Case{"4", "0", false}, Case{"2", "0", true}, Case{"3", "9", true}}) {
        // Names each iteration by its release, e.g. "3.9".
        SCOPED_TRACE(std::string(c.major) + "." + c.minor);
        // The installed VERSION is rewritten with the case's release.
        write_installed(installed_as(c.major, c.minor));
        // Each run gets a package of another model, so its one expected outcome is the model
        // check's code 12.
        write_package(with(package_release(), "unique", "tarn_arm_other"));
        if (c.networkInstall) {
            std::filesystem::remove(root_.host("/initrd"));
        }
        tarnsim::RunResult r = run_updater();
        // Past the version gate: the model check is the next to speak.
        expect_analysis_failure(r, 12, "error_company", "");
        // No case logs the too-old comparison at all.
        EXPECT_FALSE(logged(r, R"(.*orgHXMVersion=.*)"));
        // Puts /initrd back after each case, because a network install case removed it and the
        // next case may not be one.
        root_.mkdir("/initrd");
    }
}

} // namespace
