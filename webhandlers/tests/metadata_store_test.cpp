// The metadata store page's decisions against a small in-memory appliance.
#include "metadata_store.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using metadata::MoveTask;
using metadata::ShareRecord;

// One fake volume's state. The defaults are usable with 1ull << 30 = 1073741824 bytes free and an
// empty uuid, and an empty uuid makes VolumeUuid report failure.
struct Volume {
    bool usable = true;
    std::uint64_t available = 1ull << 30;
    std::string uuid;
};

// In-memory platform for the store. Its public fields are set by tests beforehand and inspected
// afterwards (moves, settings, indexed, task), and tests copy it by value to get independent
// variants of the SetUp state.
class FakeAppliance : public metadata::MetadataPlatform {
  public:
    bool running = true;
    std::string serviceVolume;
    std::vector<ShareRecord> shareList;
    std::map<std::string, Volume> volumes;
    std::set<std::string> databases; /* shares holding a database directory */
    std::map<std::string, std::string> settings;
    MoveTask task = MoveTask::None;
    bool databaseProcess = true;
    // Every plan handed to StartMove, in call order, so tests can count the moves started.
    std::vector<metadata::MovePlan> moves;
    std::map<std::string, bool> indexed;

    bool ServiceRunning() override { return running; }
    // Succeeds even when serviceVolume is empty, which the error cases use to mean no current
    // volume.
    bool ServiceVolume(std::string &volume) override {
        volume = serviceVolume;
        return true;
    }
    bool ListShares(std::vector<ShareRecord> &out) override {
        out = shareList;
        return true;
    }
    // Matches only a share whose path equals the volume exactly, so "/volume1/sub" is never
    // returned for "/volume1"; on a miss it sets notFound and leaves share untouched.
    bool ShareOfVolume(const std::string &volume, std::string &share, bool &notFound) override {
        for (const ShareRecord &record : shareList) {
            if (record.path == volume) {
                share = record.name;
                return true;
            }
        }
        notFound = true;
        return false;
    }
    // Looks up by share name and reports the record's volume field, not its path.
    bool ShareExists(const std::string &share, std::string &volume) override {
        for (const ShareRecord &record : shareList) {
            if (record.name == share) {
                volume = record.volume;
                return true;
            }
        }
        return false;
    }
    // operator[] inserts a default Volume for an unknown name, so an unknown volume counts as
    // usable with 1 GiB free.
    bool VolumeUsable(const std::string &volume, bool &usable) override {
        usable = volumes[volume].usable;
        return true;
    }
    bool DatabaseFound(const std::string &share) override { return databases.count(share) > 0; }
    // Inclusive threshold: exactly kMinStoreBytes is enough, kMinStoreBytes - 1 is not.
    bool HasFreeSizeForStore(const std::string &volume) override {
        return volumes[volume].available >= metadata::kMinStoreBytes;
    }
    std::uint64_t AvailableBytes(const std::string &volume) override {
        return volumes[volume].available;
    }
    bool VolumeUuid(const std::string &volume, std::string &uuid) override {
        uuid = volumes[volume].uuid;
        return !uuid.empty();
    }
    bool SetIndexed(const std::string &share, bool on) override {
        indexed[share] = on;
        return true;
    }
    bool CleanOffline() override { return true; }
    bool GetSetting(const std::string &key, std::string &value) override {
        const auto found = settings.find(key);
        if (found == settings.end()) {
            return false;
        }
        value = found->second;
        return true;
    }
    bool SetSetting(const std::string &key, const std::string &value) override {
        settings[key] = value;
        return true;
    }
    MoveTask MoveTaskState() override { return task; }
    void RemoveMoveTask() override { task = MoveTask::None; }
    // The task turns Running before the plan is recorded and before true is returned, so a poll
    // made right after Apply already sees the move in progress.
    bool StartMove(const metadata::MovePlan &plan) override {
        task = MoveTask::Running; // created before the answer
        moves.push_back(plan);
        return true;
    }
    bool StopService() override {
        running = false;
        return true;
    }
    bool DatabaseProcessRuns() override { return databaseProcess; }
    // The names are filled even when packageManager is false, so a failing call can still carry
    // the list.
    bool DependentPackages(std::vector<std::string> &names) override {
        names = dependents;
        return packageManager;
    }
    std::vector<std::string> dependents;
    bool packageManager = true;
};

// Builds a FieldReader over a captured copy of the map, so the map outlives this call. A name that
// is not in the map gives nullopt, which is distinct from a field that is present but empty.
metadata::FieldReader fields(std::map<std::string, std::string> values) {
    return [values](const char *name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

class MetadataStoreTest : public testing::Test {
  protected:
    // Three shares: docs at the root of /volume1, media at the root of /volume2 with its flag set,
    // and sub nested under /volume1. The service sits on /volume1, and only docs holds a database.
    void SetUp() override {
        appliance.shareList = {{"docs", "/volume1", false, "/volume1"},
                               {"media", "/volume2", true, "/volume2"},
                               {"sub", "/volume1/sub", false, "/volume1"}};
        appliance.volumes["/volume1"] = Volume{true, 1ull << 30, "uuid-1"};
        appliance.volumes["/volume2"] = Volume{true, 1ull << 30, "uuid-2"};
        appliance.serviceVolume = "/volume1";
        appliance.databases = {"docs"};
    }
    FakeAppliance appliance;
    // Declared after appliance so that the store's reference points at an already constructed
    // member, since members are initialised in declaration order.
    metadata::MetadataStore store{appliance};
};

// sub is left out because its path is not a volume root, which leaves 2 entries. metadata_shares
// is "docs" because the service volume /volume1 maps to that share.
TEST_F(MetadataStoreTest, LoadListsSharesOnVolumeRoots) {
    ASSERT_TRUE(store.Load(fields({})));
    EXPECT_EQ(store.data["metadata_enable"], true);
    EXPECT_EQ(store.data["metadata_manage"], "auto");
    EXPECT_EQ(store.data["metadata_shares"], "docs");
    EXPECT_EQ(store.data["check_polltask"], false);
    ASSERT_EQ(store.shares.size(), 2u);
    EXPECT_EQ(store.shares[0]["pgsql_exist"], true);
    EXPECT_EQ(store.shares[1]["indexed"], true);
    EXPECT_EQ(store.shares[1]["speed"], "ok");
}

// An absent setting or any case of "yes" gives auto; "no" alone gives manual_overwrite, and the
// mixed-case "Non_Overwrite" mode gives manual_non_overwrite.
TEST_F(MetadataStoreTest, ManageModeFromSettings) {
    const struct {
        std::map<std::string, std::string> settings;
        const char *mode;
    } cases[] = {
        {{}, "auto"},
        {{{"pgsql_autoselect", "YES"}}, "auto"},
        {{{"pgsql_autoselect", "no"}}, "manual_overwrite"},
        {{{"pgsql_autoselect", "no"}, {"pgsql_manual_mode", "Non_Overwrite"}},
         "manual_non_overwrite"},
    };
    for (const auto &c : cases) {
        // A fresh copy per case keeps each run at the SetUp state; the fixture's store is not used
        // here.
        FakeAppliance copy = appliance;
        copy.settings = c.settings;
        metadata::MetadataStore fresh(copy);
        ASSERT_TRUE(fresh.Load(fields({})));
        EXPECT_EQ(fresh.data["metadata_manage"], c.mode);
    }
}

// While a move runs, Load only asks the page to poll and lists no shares.
TEST_F(MetadataStoreTest, LoadDuringMoveHasNoListing) {
    appliance.task = MoveTask::Running;
    ASSERT_TRUE(store.Load(fields({})));
    EXPECT_EQ(store.data["check_polltask"], true);
    EXPECT_EQ(store.shares.size(), 0u);
    EXPECT_FALSE(store.data.isMember("metadata_shares"));
}

// A finished move answers ready and alive, and the poll also removes the task, leaving None.
TEST_F(MetadataStoreTest, PollReportsFinishedMove) {
    appliance.task = MoveTask::Ready;
    ASSERT_TRUE(store.Load(fields({{"act_type", "check_polltask"}})));
    EXPECT_EQ(store.data["ready"], true);
    EXPECT_EQ(store.data["status"], "alive");
    EXPECT_EQ(appliance.task, MoveTask::None);
}

// With no manage field the placement is auto, and the service already sits on /volume1. The store
// therefore starts no move and only writes the run flag, that volume's uuid and autoselect yes.
TEST_F(MetadataStoreTest, SameVolumeOnlyChangesSettings) {
    ASSERT_TRUE(store.Apply(fields({{"act_type", "save_store"}, {"metadata_enable", "on"}})));
    EXPECT_TRUE(appliance.moves.empty());
    EXPECT_EQ(store.data["check_polltask"], false);
    EXPECT_EQ(appliance.settings["runpgsql"], "yes");
    EXPECT_EQ(appliance.settings["pgsql_fs_uuid"], "uuid-1");
    EXPECT_EQ(appliance.settings["pgsql_autoselect"], "yes");
    EXPECT_EQ(store.shares.size(), 2u);
}

// Moving to media with overwrite gives one plan for /volume2 that does not keep existing data. The
// task that StartMove leaves Running then makes a new store's poll answer ready false and makes a
// second Apply fail.
TEST_F(MetadataStoreTest, ManualMoveStartsWithTaskInPlace) {
    ASSERT_TRUE(store.Apply(fields({{"act_type", "save_store"},
                                    {"metadata_enable", "on"},
                                    {"metadata_manage", "manual_overwrite"},
                                    {"metadata_shares", "media"}})));
    ASSERT_EQ(appliance.moves.size(), 1u);
    EXPECT_EQ(appliance.moves[0].volume, "/volume2");
    EXPECT_FALSE(appliance.moves[0].keepExisting);
    EXPECT_EQ(appliance.settings["pgsql_manual_mode"], "overwrite");
    EXPECT_EQ(store.data["check_polltask"], true);
    // The first poll already sees the move, and a second move is refused meanwhile.
    metadata::MetadataStore poll(appliance);
    ASSERT_TRUE(poll.Load(fields({{"act_type", "check_polltask"}})));
    EXPECT_EQ(poll.data["ready"], false);
    metadata::MetadataStore second(appliance);
    EXPECT_FALSE(second.Apply(fields({{"act_type", "save_store"}, {"metadata_enable", "on"}})));
    EXPECT_EQ(appliance.moves.size(), 1u);
}

// Each case starts with no service volume and only 1024 bytes on /volume1, then sets /volume2's
// space. The expected section/key pair is the error the store reports, and no case may start a
// move or write any setting.
TEST_F(MetadataStoreTest, SaveStoreErrors) {
    const struct {
        const char *name;
        std::map<std::string, std::string> form;
        std::uint64_t volume2Bytes;
        const char *section;
        const char *key;
    } cases[] = {
        {"auto_without_suitable_share", {{"metadata_manage", "auto"}}, 1024, "ftp", "ftp_no_share"},
        {"manual_without_space",
         {{"metadata_manage", "manual_overwrite"}, {"metadata_shares", "media"}},
         metadata::kMinStoreBytes - 1,
         "metadata",
         "metadata_err_space"},
        {"manual_empty_name",
         {{"metadata_manage", "manual_overwrite"}},
         1ull << 30,
         "common",
         "error_system"},
        {"manual_unknown_share",
         {{"metadata_manage", "manual_overwrite"}, {"metadata_shares", "none"}},
         1ull << 30,
         "common",
         "error_system"},
        {"unknown_placement",
         {{"metadata_manage", "sideways"}, {"metadata_shares", "media"}},
         1ull << 30,
         "common",
         "error_system"},
    };
    for (const auto &c : cases) {
        FakeAppliance copy = appliance;
        copy.serviceVolume = "";
        copy.volumes["/volume1"].available = 1024;
        copy.volumes["/volume2"].available = c.volume2Bytes;
        // Only the auto case also makes /volume1 unusable, so neither volume qualifies and the ftp
        // no-share error results.
        if (std::string(c.name) == "auto_without_suitable_share") {
            copy.volumes["/volume1"].usable = false;
        }
        auto form = c.form;
        form["act_type"] = "save_store";
        form["metadata_enable"] = "on";
        metadata::MetadataStore fresh(copy);
        EXPECT_FALSE(fresh.Apply(fields(form))) << c.name;
        ASSERT_TRUE(fresh.error.has_value()) << c.name;
        EXPECT_EQ(fresh.error->section, c.section) << c.name;
        EXPECT_EQ(fresh.error->key, c.key) << c.name;
        EXPECT_TRUE(copy.moves.empty()) << c.name;
        // A refused request leaves the settings as they were.
        EXPECT_TRUE(copy.settings.empty()) << c.name;
    }
}

// With non_overwrite, /volume2 holding only 1024 bytes is still accepted. This mode reads the
// share from the load_metadata_shares field, and the plan keeps the existing data.
TEST_F(MetadataStoreTest, NonOverwriteSkipsTheSpaceCheck) {
    appliance.volumes["/volume2"].available = 1024;
    ASSERT_TRUE(store.Apply(fields({{"act_type", "save_store"},
                                    {"metadata_enable", "on"},
                                    {"metadata_manage", "manual_non_overwrite"},
                                    {"load_metadata_shares", "media"}})));
    ASSERT_EQ(appliance.moves.size(), 1u);
    EXPECT_TRUE(appliance.moves[0].keepExisting);
    EXPECT_EQ(appliance.settings["pgsql_manual_mode"], "non_overwrite");
}

// modRec is a JSON array of {sharename, indexed} objects. The bad inputs are unparsable JSON, an
// object instead of an array, a non-string name, a non-bool flag, a non-object element and a
// missing flag. Several of them put docs=false first, and docs staying true shows that the whole
// list is checked before any record is applied.
TEST_F(MetadataStoreTest, IndexMarksAndBadRecords) {
    ASSERT_TRUE(store.Apply(fields({{"act_type", "save_indexed"},
                                    {"modRec", R"([{"sharename":"docs","indexed":true},)"
                                               R"({"sharename":"media","indexed":false}])"}})));
    EXPECT_EQ(appliance.indexed["docs"], true);
    EXPECT_EQ(appliance.indexed["media"], false);
    EXPECT_EQ(store.shares.size(), 2u);
    for (const char *bad :
         {"{", "{}", R"([{"sharename":1}])", R"([{"sharename":"a","indexed":"y"}])",
          R"([{"sharename":"docs","indexed":false},7])",
          R"([{"sharename":"docs","indexed":false},{"sharename":"media"}])"}) {
        metadata::MetadataStore fresh(appliance);
        EXPECT_FALSE(fresh.Apply(fields({{"act_type", "save_indexed"}, {"modRec", bad}}))) << bad;
        // Not even the good records before the bad one were applied.
        EXPECT_EQ(appliance.indexed["docs"], true) << bad;
    }
    // Any act_type other than save_store or save_indexed makes Apply fail.
    metadata::MetadataStore unknown(appliance);
    EXPECT_FALSE(unknown.Apply(fields({{"act_type", "other"}})));
}

// A save_store without metadata_enable disables the store: the service is stopped and runpgsql
// becomes "no".
TEST_F(MetadataStoreTest, DisableStopsAndClearsRunSetting) {
    ASSERT_TRUE(store.Apply(fields({{"act_type", "save_store"}})));
    EXPECT_FALSE(appliance.running);
    EXPECT_EQ(appliance.settings["runpgsql"], "no");
    EXPECT_EQ(store.data["check_polltask"], false);
}

// The dependency listing returns the package names in order, and transferLog is true when any
// shown transfer-log setting is "yes". "no" values and absent settings leave it false, and the
// answer has none of the page's usual fields.
TEST_F(MetadataStoreTest, DependencyListingNamesPackagesAndTransferLogs) {
    struct Case {
        std::map<std::string, std::string> settings;
        bool transferLog;
    };
    appliance.dependents = {"photos", "music"};
    for (const Case &c : {Case{{}, false}, Case{{{"smbxferlog", "no"}}, false},
                          Case{{{"filebrowserxferlog", "yes"}}, true},
                          Case{{{"webdavxferlog", "yes"}, {"ftpxferlog", "no"}}, true}}) {
        // The fixture appliance is reused, so settings are replaced in full on each pass instead
        // of accumulating.
        appliance.settings = c.settings;
        metadata::MetadataStore fresh{appliance};
        ASSERT_TRUE(fresh.Load(fields({{"act_type", "enumDependServices"}})));
        EXPECT_EQ(fresh.data["packages"].size(), 2u);
        EXPECT_EQ(fresh.data["packages"][1], "music");
        EXPECT_EQ(fresh.data["transferLog"], c.transferLog);
        EXPECT_FALSE(fresh.data.isMember("metadata_manage"));
    }
    // When the package manager query fails, Load fails with error_system.
    appliance.packageManager = false;
    metadata::MetadataStore failing{appliance};
    EXPECT_FALSE(failing.Load(fields({{"act_type", "enumDependServices"}})));
    EXPECT_EQ(failing.error->key, "error_system");
}

} // namespace
