// Network backup destinations of old releases: the folders that an archive database lists get a
// marker in the destination, through the real updater, with the databases built by SQLite.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_config_appliance.h"

namespace {

using e2e_config::kOldVersion;
using e2e_config::logged;

// The destination folder lies below the path /volume1/backup that SetUp gives the backup share, so
// a marker found outside it would be outside that share's tree too.
const char *const kDestination = "/volume1/backup/nas1";
// Worked example: the row "/volume1/photo/2012" lies under the photo share's path /volume1/photo,
// so its marker is expected at photo/2012 joined onto the destination, plus the marker name.
const char *const kMarkerOf2012 = "/volume1/backup/nas1/photo/2012/.MetaUpdate";

class ArchiveMarks : public e2e_config::ConfigAppliance {
  protected:
    void SetUp() override {
        ConfigAppliance::SetUp();
        // When the base setup has skipped the test, no appliance is installed, so nothing more is
        // written.
        if (IsSkipped()) {
            return;
        }
        // The backup share's path holds the destination, and the photo share's path holds the
        // archived rows; there is no music share.
        root_.write(e2e_config::kSmbConf, "[global]\n\tworkgroup=WorkGroup\n"
                                          "[backup]\n\tpath=/volume1/backup\n"
                                          "[photo]\n\tpath=/volume1/photo\n");
        // Its content is plain text, yet the first test still expects a marker, so these runs only
        // need a regular file at this name.
        root_.write(std::string(kDestination) + "/tarnbkpinfo.db", "info");
        // This is the copy of the row /volume1/photo/2012 inside the destination; music/live gets
        // no folder here, so touching a marker there fails.
        root_.mkdir(std::string(kDestination) + "/photo/2012");
    }
    /* The archive database of a destination, holding the given folders. */
    void write_archive(const std::string &destination, const std::vector<std::string> &folders) {
        // The archive database is kept in @app below the destination, next to tarnbkpinfo.db's
        // folder.
        root_.mkdir(destination + "/@app");
        // host() gives the real path of the appliance file, so SQLite on the test side writes the
        // same file that the updater later reads.
        const std::string path = root_.host(destination + "/@app/_Tarn_NetShareArchive.db");
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        std::string sql = "create table share_archive_tb(folder text, archived integer);";
        for (const std::string &folder : folders) {
            sql += "insert into share_archive_tb values('" + folder + "', 1);";
        }
        // sqlite3_exec runs every statement in the string in turn; EXPECT rather than ASSERT keeps
        // going, so the handle is still closed below when a statement fails.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Build 3763 is written as the release being replaced, so the run at before_service_start
    // carries out this step; the failing test sees "failed to exec 3763".
    tarnsim::RunResult migrate() {
        write_old_version("3763");
        return run_config("before_service_start", kOldVersion);
    }
    // lstat rather than stat, so a link at the path reports its own mode and not its target's.
    mode_t mode_of(const std::string &path) {
        struct stat st {};
        EXPECT_EQ(::lstat(root_.host(path).c_str(), &st), 0) << path;
        return st.st_mode;
    }
};

// One database row of each kind: a folder below a share, a share itself, a path outside any
// volume, and a folder that has no copy in the destination. Only the first row is expected to get
// a marker. The other failures are logged, and the run still ends with status 0.
TEST_F(ArchiveMarks, FoldersBelowASharedFolderAreMarkedOnce) {
    write_archive(kDestination, {"/volume1/photo/2012", "/volume1/photo", "/home/photo/x",
                                 "/volume1/music/live"});
    tarnsim::RunResult r = migrate();
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(root_.exists(kMarkerOf2012));
    // The marker is an empty regular file with mode 0777, not a link and not a directory.
    EXPECT_EQ(root_.read(kMarkerOf2012), "");
    EXPECT_EQ(mode_of(kMarkerOf2012), S_IFREG | 0777);
    // A shared folder itself is not marked.
    EXPECT_FALSE(root_.exists("/volume1/backup/nas1/photo/.MetaUpdate"));
    // The row /home/photo/x is expected to fail the share-name lookup.
    EXPECT_TRUE(logged(r, R"(updater_lib_share_archive_step\.cpp:\d+ Fail to invoke )"
                          R"(TARNShareNamePathGet\(\))"));
    // The copy of music/live is not in the destination.
    EXPECT_TRUE(logged(r, R"(updater_lib_share_archive_step\.cpp:\d+ Fail to invoke )"
                          R"(TLIBCFileTouch\(\) \(/volume1/backup/nas1/music/live/\.MetaUpdate\) )"
                          R"(\(\d+\)\(.*\))"));
    // Any row that fails makes the step log that marking the base backup failed, while the step's
    // status stays 0.
    EXPECT_TRUE(logged(r, R"(updater_lib_share_archive_step\.cpp:\d+ Fail to mark folder base )"
                          R"(backup)"));
}

// tarnbkpinfo.db is replaced by a directory of the same name, so the destination lacks one of the
// two database files; even the valid row gets no marker, and the run still succeeds.
TEST_F(ArchiveMarks, DestinationsWithoutBothDatabasesAreLeftAlone) {
    write_archive(kDestination, {"/volume1/photo/2012"});
    ASSERT_EQ(::unlink(root_.host(std::string(kDestination) + "/tarnbkpinfo.db").c_str()), 0);
    root_.mkdir(std::string(kDestination) + "/tarnbkpinfo.db");
    EXPECT_EQ(migrate().status, 0);
    EXPECT_FALSE(root_.exists(kMarkerOf2012));
}

// A text file at the database's name cannot be queried. The failure is logged for the query and
// for the check of the base backup, but the status stays 0.
TEST_F(ArchiveMarks, ADatabaseThatIsNoDatabaseIsLoggedAndTheStepSucceeds) {
    root_.write(std::string(kDestination) + "/@app/_Tarn_NetShareArchive.db", "not a database\n");
    tarnsim::RunResult r = migrate();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(logged(r, R"(updater_lib_share_archive_step\.cpp:\d+ Fail to query archive )"
                          R"(database)"));
    EXPECT_TRUE(logged(r, R"(updater_lib_share_archive_step\.cpp:\d+ Fail to check folder base )"
                          R"(backup)"));
}

// gone points to a path that does not exist, and nopath has no path key. Both are logged and
// skipped, while backup is still searched, so the 2012 marker still appears.
TEST_F(ArchiveMarks, SharedFolderThatCannotBeOpenedIsSkipped) {
    root_.write(e2e_config::kSmbConf, "[global]\n\tworkgroup=WorkGroup\n"
                                      "[gone]\n\tpath=/volume2/gone\n[nopath]\n\tcomment=x\n"
                                      "[backup]\n\tpath=/volume1/backup\n");
    write_archive(kDestination, {"/volume1/photo/2012"});
    tarnsim::RunResult r = migrate();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(logged(r, R"(updater_lib_share_archive_step\.cpp:\d+ Fail to open folder )"
                          R"(\(/volume2/gone\) \(No such file or directory\))"));
    EXPECT_TRUE(logged(r, R"(updater_lib_share_archive_step\.cpp:\d+ Fail to get share path )"
                          R"(\(nopath\))"));
    EXPECT_TRUE(root_.exists(kMarkerOf2012));
}

// smb.conf is replaced by a directory so that the share listing cannot be read; unlike the
// failures above, this one fails the step (status 255), and the driver names the build.
TEST_F(ArchiveMarks, ListingThatFailsFailsTheStep) {
    ASSERT_EQ(::unlink(root_.host(e2e_config::kSmbConf).c_str()), 0);
    root_.mkdir(e2e_config::kSmbConf);
    tarnsim::RunResult r = migrate();
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_share_archive_step\.cpp:\d+ Fail to enum share folder)"));
    EXPECT_TRUE(logged(r, R"(updater_lib_share_archive_step\.cpp:\d+ Fail to update folder base )"
                          R"(metadata)"));
    EXPECT_TRUE(logged(r, R"(libconfigupdate\.cpp:\d+ failed to exec 3763)"));
}

// The rows and the destination's folders come from the backed-up side: a marker never lands
// outside the destination, and a link at the marker's name is not followed.
TEST_F(ArchiveMarks, RowsAndLinksThatLeadOutOfTheDestinationMarkNothing) {
    // The file sits outside the destination, with known content and mode 0644, so any write
    // through a link or a ".." path shows up below.
    const char *const bystander = "/etc/bystander.conf";
    root_.write(bystander, "key=value\n", 0644);
    root_.mkdir(std::string(kDestination) + "/photo/2013");
    // A link placed at the marker's name for the photo/2013 row: if the touch followed it, the
    // bystander's mode or content would change.
    ASSERT_EQ(::symlink(bystander,
                        root_.host(std::string(kDestination) + "/photo/2013/.MetaUpdate").c_str()),
              0);
    // photo/etc points to /etc, so the row /volume1/photo/etc would lead out of the destination
    // through this link.
    ASSERT_EQ(::symlink("/etc", root_.host(std::string(kDestination) + "/photo/etc").c_str()), 0);
    // The rows include a ".." path, the link at a marker's name, the linked folder, and one
    // ordinary row that must still be marked; that last row shows the step went on past the
    // others.
    write_archive(kDestination, {"/volume1/photo/../../../../etc", "/volume1/photo/2013",
                                 "/volume1/photo/etc", "/volume1/photo/2012"});
    tarnsim::RunResult r = migrate();
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(root_.exists("/etc/.MetaUpdate"));
    // The mode is read with lstat and compared with the 0644 set above, so a touch of the target
    // through the link would fail this check.
    EXPECT_EQ(mode_of(bystander), S_IFREG | 0644);
    EXPECT_EQ(root_.read(bystander), "key=value\n");
    EXPECT_TRUE(root_.exists(kMarkerOf2012));
}

} // namespace
