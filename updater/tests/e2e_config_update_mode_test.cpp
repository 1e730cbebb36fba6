// The settings migration inside a whole update: a flash model with an installed system and a
// package, updated by the real updater in the emulated appliance.
#include "e2e_support.h"
#include "flash_model.h"

namespace {

class UpdateMigration : public e2e::UpdaterAppliance {
  protected:
    void SetUp() override {
        e2e::UpdaterAppliance::SetUp();
        if (IsSkipped()) {
            return;
        }
        root_.add_volume("/volume1", "64M");
        tarnsim::install_flash_model(root_, tarnsim::standard_flash_model());
        tarnsim::PackageContents package;
        package.version = e2e::key_value_text(e2e::package_release());
        package.images = {{"zImage", std::string(1000, 'z')}, {"rd.gz", std::string(1000, 'r')}};
        package.system = {{"etc/motd", "new release\n"}};
        tarnsim::build_package(root_, e2e::kUpdaterDir, package);
        // Settings of the installed release (build 1000). The password file is missing, so
        // one step fails.
        root_.write("/etc/tarninfo.conf", "configured=\"yes\"\nrunsnmpd=\"no\"\n");
        root_.write("/usr/tarn/etc/manutil.conf", "fan=1\n");
        root_.write("/var/lib/dpkg/status", "Package: old\n");
    }

    bool migration_logged(const tarnsim::RunResult &r, const std::string &pattern) {
        return e2e::logged(r,
                           R"((libconfigupdate|updater_lib_\w+|update_mode)\.cpp:\d+ )" + pattern);
    }
};

TEST_F(UpdateMigration, UpdateRunsTheUpgradeStepsForEveryEventAndAFailedStepOnlyLogs) {
    tarnsim::RunResult r = run_updater();
    EXPECT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_TRUE(migration_logged(
        r, "Original info before upgrade, hxmversion: 1000, smallfixnumber: -1, event: all"));
    EXPECT_TRUE(migration_logged(r, "update config for version: 2532"));
    EXPECT_TRUE(migration_logged(r, "failed to exec 2198"));
    EXPECT_TRUE(migration_logged(r, "faile to do config update"));
    EXPECT_TRUE(migration_logged(r, R"(Congratulation!! The update has been completed!!)"));
    EXPECT_EQ(root_.read("/tmp/update.progress").substr(0, 4), "R:0:");
    EXPECT_FALSE(root_.exists("/usr/tarn/etc/manutil.conf"));
    EXPECT_EQ(root_.read("/usr/tarn/etc/snmpd.conf"), "rocommunity qelv localhost\n");
    // The boot checks are left to the boot scripts.
    EXPECT_EQ(root_.read("/var/lib/dpkg/status"), "Package: old\n");
    EXPECT_EQ(root_.read("/etc/tarninfo.conf"),
              "configured=\"yes\"\nrunsnmpd=\"no\"\nrun_ntp_server=\"no\"\n");
}

TEST_F(UpdateMigration, MigrationThatCannotStartEndsTheRunInPhaseCWithoutCompletionMessage) {
    // The version gate reads the first characters of the build number; the migration refuses
    // a value this long.
    write_installed(
        e2e::with(e2e::installed_release(), "buildnumber", "1000" + std::string(70, 'x')));
    tarnsim::RunResult r = run_updater();
    EXPECT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_TRUE(migration_logged(r, "failed to get buildnumber from /etc.defaults/VERSION"));
    EXPECT_FALSE(migration_logged(r, "Congratulation.*"));
    EXPECT_EQ(root_.read("/tmp/update.progress").substr(0, 4), "C:0:");
    EXPECT_TRUE(root_.exists("/usr/tarn/etc/manutil.conf"));
}

TEST_F(UpdateMigration, GroupUpdateLeavesTheSettingsAlone) {
    tarnsim::RunResult r = run_updater({"-g"});
    EXPECT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_FALSE(migration_logged(r, "Original info before upgrade.*"));
    EXPECT_TRUE(migration_logged(r, R"(Congratulation!! The update has been completed!!)"));
    EXPECT_TRUE(root_.exists("/usr/tarn/etc/manutil.conf"));
}

} // namespace
