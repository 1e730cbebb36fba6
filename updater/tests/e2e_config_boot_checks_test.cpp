// The checks of every boot, one by one on small settings trees, through the real updater in
// configuration mode at the check's own boot event.
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_config_appliance.h"

namespace {

using e2e_config::kCurrentVersion;
using e2e_config::logged;

// Each test spoils one settings file and runs one boot event; info() reads the settings file that
// most checks change.
class BootCheck : public e2e_config::ConfigAppliance {
  protected:
    // The current version is passed as the previous one, so each run stands for an ordinary boot
    // at the given event.
    tarnsim::RunResult run_at(const std::string &event) {
        return run_config(event, kCurrentVersion);
    }
    std::string info() { return root_.read("/etc/tarninfo.conf"); }
    // A plain substring search, so callers include the quotes and newline to avoid matching a
    // longer key or value.
    bool info_has(const std::string &line) { return info().find(line) != std::string::npos; }
};

// A marker to create, whether it is made as a directory, and whether the check is expected to turn
// configured to no.
struct MarkerCase {
    const char *path; // empty: no marker
    bool isDirectory;
    bool setsConfiguredToNo;
};

class ConfigureMarker : public BootCheck, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(ConfigureMarker, OnlyARegularMarkerFileKeepsTheConfiguration) {
    const MarkerCase &c = GetParam();
    // A directory, an empty regular file, or nothing when the path is empty.
    if (c.isDirectory) {
        root_.mkdir(c.path);
    } else if (c.path[0] != '\0') {
        root_.write(c.path, "");
    }
    tarnsim::RunResult r = run_at("before_space_assemble");
    EXPECT_EQ(r.status, 0);
    // Exactly one value is present: the check leaves yes in place unless it writes no.
    EXPECT_EQ(info_has("configured=\"no\"\n"), c.setsConfiguredToNo);
    EXPECT_EQ(info_has("configured=\"yes\"\n"), !c.setsConfiguredToNo);
    EXPECT_EQ(logged(r,
                     R"(updater_lib_boot_checks\.cpp:\d+ \[MigrateSetConfigureToNo\] Success to )"
                     R"(set 'configured' of /etc/tarninfo\.conf to no)"),
              c.setsConfiguredToNo);
}

// With no marker, configured becomes no. Either marker as a regular file keeps yes; a directory
// with either name counts as no marker.
INSTANTIATE_TEST_SUITE_P(Table, ConfigureMarker,
                         ::testing::Values(MarkerCase{"", false, true},
                                           MarkerCase{"/.WEBINST_OK", false, false},
                                           MarkerCase{"/.GRINST_OK", false, false},
                                           MarkerCase{"/.WEBINST_OK", true, true},
                                           MarkerCase{"/.GRINST_OK", true, true}));

// The factory settings here lack maxlanport, so the check fails (status 255), the driver reports
// build 3820, and the settings file is left exactly as installed.
TEST_F(BootCheck, MaxLanPortMissingFromTheFactorySettingsFailsAndChangesNothing) {
    root_.write("/etc.defaults/tarninfo.conf", "unique=\"tarn_x86_test\"\n");
    tarnsim::RunResult r = run_at("before_network_start");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r,
                       R"(updater_lib_boot_checks\.cpp:\d+ \[MigrateCheckInfoMaxLanPort\] failed )"
                       R"(to get maxlanport from /etc\.defaults/tarninfo\.conf )"
                       R"(errno=\[0x2000 \S+\.cpp:\d+\])"));
    EXPECT_TRUE(
        logged(r, R"(updater_lib_boot_checks\.cpp:\d+ \[MigrateCheckInfoMaxLanPort\] Failed !)"));
    EXPECT_TRUE(logged(r, R"(libconfigupdate\.cpp:\d+ failed to update config for version: 3820)"));
    EXPECT_EQ(info(), e2e_config::kInfo);
}

// With the installed factory settings, maxlanport "2" is copied, and no value "1" is left behind.
TEST_F(BootCheck, MaxLanPortIsCopiedFromTheFactorySettings) {
    tarnsim::RunResult r = run_at("before_network_start");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(info_has("\nmaxlanport=\"2\"\n"));
    EXPECT_FALSE(info_has("maxlanport=\"1\""));
}

// Settings of a domain member, with a share section that must survive the removal of the domain
// settings.
const char *const kDomainMemberSmbConf = "[global]\n"
                                         "\tworkgroup=CORP\n"
                                         "\trealm=CORP.EXAMPLE\n"
                                         "\tsecurity=ads\n"
                                         "[music]\n"
                                         "\tpath=/volume1/music\n";

// The installed factory settings do not offer domain support. The domain settings are therefore
// removed: security goes back to user, the workgroup becomes WorkGroup, realm goes, the share
// stays, and both info keys become no.
TEST_F(BootCheck, DomainMembershipIsLeftOnModelsWithoutDomainSupport) {
    root_.write(e2e_config::kSmbConf, kDomainMemberSmbConf);
    root_.write("/etc/tarninfo.conf",
                std::string(e2e_config::kInfo) + "domainjoined=\"yes\"\nenableduserhome=\"yes\"\n");
    tarnsim::RunResult r = run_at("before_space_assemble");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(logged(r, R"(updater_lib_domain_steps\.cpp:\d+ \[MigrateCheckDomainConf\] Success )"
                          R"(to removing config of domain)"));
    std::string smb = root_.read(e2e_config::kSmbConf);
    EXPECT_NE(smb.find("\tsecurity=user\n"), std::string::npos) << smb;
    EXPECT_NE(smb.find("\tworkgroup=WorkGroup\n"), std::string::npos) << smb;
    EXPECT_EQ(smb.find("realm"), std::string::npos) << smb;
    EXPECT_NE(smb.find("[music]\n\tpath=/volume1/music\n"), std::string::npos) << smb;
    EXPECT_TRUE(info_has("domainjoined=\"no\"\n"));
    EXPECT_TRUE(info_has("enableduserhome=\"no\"\n"));
}

TEST_F(BootCheck, DomainMembershipStaysOnModelsWithDomainSupport) {
    root_.write(e2e_config::kSmbConf, kDomainMemberSmbConf);
    // supportdomain "YES" makes the model offer domains, and maxlanport is kept so the factory
    // file is otherwise complete.
    root_.write("/etc.defaults/tarninfo.conf", "maxlanport=\"2\"\nsupportdomain=\"YES\"\n");
    tarnsim::RunResult r = run_at("before_space_assemble");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(logged(r, R"(updater_lib_domain_steps\.cpp:\d+ \[MigrateCheckDomainConf\] Skip )"
                          R"(removing domain config \(is_support: 1, is_enabled: 1\))"));
    // The step only logs the skip; smb.conf stays byte for byte.
    EXPECT_EQ(root_.read(e2e_config::kSmbConf), kDomainMemberSmbConf);
}

TEST_F(BootCheck, SataDeepSleepSettingsStayOnlyWhereTheModelOffersThem) {
    // Both passes rewrite both files first, because the run of the first pass changes the settings
    // file.
    for (bool offered : {true, false}) {
        // Labels any failure with the pass it came from.
        SCOPED_TRACE(offered);
        root_.write("/etc/tarninfo.conf", e2e_config::kInfo);
        root_.write("/etc.defaults/tarninfo.conf",
                    std::string(e2e_config::kDefaultInfo) +
                        (offered ? "sata_deep_sleep_en=\"yes\"\n" : ""));
        EXPECT_EQ(run_at("before_service_start").status, 0);
        EXPECT_EQ(info_has("sata_deep_sleep_en=\"yes\"\n"), offered);
        EXPECT_EQ(info_has("satadeepsleeptimer=\"20\"\n"), offered);
        EXPECT_TRUE(info_has("runsnmpd=\"no\"\n"));
    }
}

// The factory file has a comment, and only the max protocol line may go; the live smb.conf loses
// it too while keeping its other lines.
TEST_F(BootCheck, MaxProtocolIsRemovedFromBothSmbConfFilesAndNothingElse) {
    const std::string defaults = "# factory settings\n"
                                 "[global]\n"
                                 "\tmax protocol=SMB3\n"
                                 "\tworkgroup=WorkGroup\n";
    root_.write(e2e_config::kDefaultSmbConf, defaults);
    tarnsim::RunResult r = run_at("before_service_start");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(e2e_config::kDefaultSmbConf),
              "# factory settings\n[global]\n\tworkgroup=WorkGroup\n");
    std::string smb = root_.read(e2e_config::kSmbConf);
    EXPECT_EQ(smb.find("max protocol"), std::string::npos) << smb;
    EXPECT_NE(smb.find("\tworkgroup=WorkGroup\n"), std::string::npos) << smb;
    EXPECT_NE(smb.find("\tsecurity=user\n"), std::string::npos) << smb;
    EXPECT_NE(smb.find("[music]\n\tpath=/volume1/music\n"), std::string::npos) << smb;

    // Without the key the files are not rewritten.
    r = run_at("before_service_start");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(e2e_config::kSmbConf), smb);
}

// With the factory file deleted, the step fails (status 255), yet the live smb.conf still loses
// max protocol.
TEST_F(BootCheck, MaxProtocolStepFailsForAnUnreadableFileButStillHandlesTheOther) {
    ASSERT_EQ(::unlink(root_.host(e2e_config::kDefaultSmbConf).c_str()), 0);
    tarnsim::RunResult r = run_at("before_service_start");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_smb_steps\.cpp:\d+ TLIBCFileGetSection\()"
                          R"(/usr/tarn/etc\.defaults/smb\.conf, global\) fail \(No such file or )"
                          R"(directory\)\[0x0900 \S+\.cpp:\d+\])"));
    EXPECT_EQ(root_.read(e2e_config::kSmbConf).find("max protocol"), std::string::npos);
}

struct RegisterNicCase {
    std::string listed;   // "register nic" before
    std::string expected; // the whole file after
};

class RegisterNic : public BootCheck, public ::testing::WithParamInterface<RegisterNicCase> {};

// The line sits between other keys, so the test checks that it stays in place and the other key
// survives; the .tmp copy used for the rewrite must be gone afterwards.
TEST_P(RegisterNic, KeepsOnlyInterfacesThatExist) {
    const RegisterNicCase &c = GetParam();
    const std::string before =
        "[global]\n    register nic=" + c.listed + "\n    min receivefile=0\n";
    root_.write(e2e_config::kSmbInfoConf, before);
    tarnsim::RunResult r = run_at("before_service_start");
    EXPECT_EQ(r.status, 0);
    std::string after = root_.read(e2e_config::kSmbInfoConf);
    // An empty expectation means the file must not be rewritten at all, so the whole text is
    // compared.
    if (c.expected.empty()) {
        EXPECT_EQ(after, before);
        return;
    }
    EXPECT_NE(after.find("\n    register nic=" + c.expected + "\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\n    min receivefile=0\n"), std::string::npos) << after;
    EXPECT_FALSE(root_.exists("/usr/tarn/etc/smbinfo.conf.tmp"));
}

// Interfaces of the emulated appliance: eth0 and lo. An empty expectation: file unchanged.
INSTANTIATE_TEST_SUITE_P(Table, RegisterNic,
                         ::testing::Values(RegisterNicCase{"eth0,eth9", "eth0"},
                                           RegisterNicCase{"eth9,lo,eth8,eth0", "lo,eth0"},
                                           RegisterNicCase{"eth0,,lo", "eth0,lo"},
                                           RegisterNicCase{"eth0,lo", ""},
                                           RegisterNicCase{"", ""}));

// When no listed interface exists, the key stays with an empty value rather than being removed.
TEST_F(BootCheck, RegisterNicWithNoSurvivorBecomesEmpty) {
    root_.write(e2e_config::kSmbInfoConf, "[global]\n    register nic=eth9\n");
    EXPECT_EQ(run_at("before_service_start").status, 0);
    EXPECT_EQ(root_.read(e2e_config::kSmbInfoConf), "[global]\n    register nic=\n");
}

// On a normal boot the status file is truncated to empty.
TEST_F(BootCheck, DpkgStatusIsEmptiedAndAMissingFolderFailsTheCheck) {
    tarnsim::RunResult r = run_at("before_network_start");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(e2e_config::kDpkgStatus), "");

    // The file must be unlinked first, because rmdir only removes an empty folder; without the
    // folder, truncation fails with status 255.
    ASSERT_EQ(::unlink(root_.host(e2e_config::kDpkgStatus).c_str()), 0);
    ASSERT_EQ(::rmdir(root_.host("/var/lib/dpkg").c_str()), 0);
    r = run_at("before_network_start");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_boot_checks\.cpp:\d+ Failed to truncate the file )"
                          R"(\[/var/lib/dpkg/status\] \[No such file or directory\])"));
}

} // namespace
