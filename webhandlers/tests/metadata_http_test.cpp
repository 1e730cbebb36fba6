// The metadata store page through the web server: the share listing, the store choice and its
// refusals, and the background move of the database between volumes while the page polls.
// The data volumes are ext2 file systems on loop devices, mounted by the appliance before the web
// server starts. The database service here is a stand-in process named "postgres" started by the
// service's start script on the data directory of the service setting; MetadataRealDatabase runs
// the same moves with the real server.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "web_server_fixture.h"

namespace {

// Read by the start script for pgsql_data. The refused cases expect it to read as empty
// afterwards, that is, never written.
constexpr const char *kServiceConf = "/usr/tarn/etc/service.conf";
// Appended to by both the start script and the samba script, so whole-content comparisons check
// the order of start, stop and restart.
constexpr const char *kActions = "/tmp/pgsql.actions";
// One line per call of the package tool, with its arguments.
constexpr const char *kPackageCalls = "/tmp/tarnpkg.calls";
// Where database_on_volume1 places the data. A move targets the same relative path on the chosen
// volume, e.g. /volume2/@sharebin/@database/pgsql.
constexpr const char *kOldDb = "/volume1/@sharebin/@database/pgsql";

// The database's start script: starts and stops the stand-in server on the data directory named
// by the service setting, and records what it did.
constexpr const char *kStartScript = R"sh(#!/bin/sh
data=$(sed -n 's/^pgsql_data="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /usr/tarn/etc/service.conf)
case "$1" in
start)
    [ -d "$data" ] || exit 1
    /usr/bin/postgres "$data" </dev/null >/dev/null 2>&1 &
    echo $! >/tmp/pgsql.pid
    echo "start $data" >>/tmp/pgsql.actions ;;
stop)
    [ -f /tmp/pgsql.pid ] && kill "$(cat /tmp/pgsql.pid)"
    rm -f /tmp/pgsql.pid
    echo stop >>/tmp/pgsql.actions ;;
*) exit 1 ;;
esac
)sh";

// The package tool: records its calls; "stop-depend" waits for the test to release it, so the
// test sees the move in progress for as long as it likes.
constexpr const char *kPackageTool = R"(#!/bin/sh
echo "$*" >>/tmp/tarnpkg.calls
if [ "$1" = stop-depend ] && [ -f /tmp/web/hold ]; then
    while [ -f /tmp/web/hold ]; do usleep 10000; done
fi
exit 0
)";

// Builds an appliance with four loop volumes, a share store, a UUID map and recording scripts.
// Each test then runs one shell script against the server through script() and checks the replies,
// syslog and files.
class MetadataHttp : public WebServerTest {
  protected:
    // The base SetUp may skip. Volumes must be added before set_prestart, because set_prestart
    // copies the mount lines gathered so far.
    void SetUp() override {
        WebServerTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        install_handler("metadatahandler");
        // volume3 just passes the free-space check of a move (70 MiB) and no more; volume4 is
        // too small for the database.
        add_loop_volume("/volume1", 256);
        add_loop_volume("/volume2", 256);
        add_loop_volume("/volume3", 82);
        add_loop_volume("/volume4", 16);
        // A plain directory with no image and no UUID entry. It backs the "unmounted" share, which
        // lists with speed "no" and fails the UUID lookup.
        root.mkdir("/volume9");
        set_prestart("");
        // The [global] and [inner] sections are not expected in the listing, which leaves five
        // shares. share2 is the only share with a status entry and the only one expected to list
        // as indexed.
        root.write("/usr/tarn/etc/smb.conf", "[global]\n\tworkgroup=WORKGROUP\n"
                                             "[share1]\n\tpath=/volume1\n"
                                             "[share2]\n\tpath=/volume2\n\tstatus=0x20\n"
                                             "[share3]\n\tpath=/volume3\n"
                                             "[share4]\n\tpath=/volume4\n"
                                             "[inner]\n\tpath=/volume1/inner\n"
                                             "[unmounted]\n\tpath=/volume9\n");
        // /volume9 has no line here, which the VolumeWithoutUuid case relies on.
        root.write("/usr/tarn/etc/volume_uuid.map", "/volume1=\"uuid-one\"\n"
                                                    "/volume2=\"uuid-two\"\n"
                                                    "/volume3=\"uuid-three\"\n"
                                                    "/volume4=\"uuid-four\"\n");
        // runpgsql="yes" marks the database as enabled. smbxferlog="yes" comes back as transferLog
        // true in the dependency listing.
        root.write("/etc/tarninfo.conf", "runpgsql=\"yes\"\nsmbxferlog=\"yes\"\n");
        root.write("/usr/tarn/etc/rc.d/S30pgsql.sh", kStartScript, 0755);
        // Only records "samba <arg>" in the actions log, so the restart after a move shows up in
        // order.
        root.write("/usr/tarn/etc/rc.d/S80samba.sh",
                   "#!/bin/sh\necho \"samba $1\" >>/tmp/pgsql.actions\n", 0755);
        // Sleeps forever, so the start script has a pid to record and later kill.
        root.write("/usr/bin/postgres", "#!/bin/sh\nwhile :; do sleep 1; done\n", 0755);
        root.write("/usr/tarn/bin/tarnpkg", kPackageTool, 0755);
    }

    /* A data volume of its own: an ext2 image on a loop device, mounted at the path. */
    void add_loop_volume(const std::string &path, std::uint64_t sizeMiB) {
        // Devices are numbered in call order, so /volume2 gets /dev/vol2, which the real-database
        // test finds in /proc/mounts.
        const std::string device = "/dev/vol" + std::to_string(++volumes_);
        const std::filesystem::path image =
            root.host("/.sim/images/vol" + std::to_string(volumes_));
        std::filesystem::create_directories(image.parent_path());
        tarnsim::SimRoot::make_ext2_image(image, sizeMiB * 1024);
        root.add_image(device, image);
        root.mkdir(path);
        // Mount lines accumulate in the order volumes were added, and the prestart script runs
        // them before anything else.
        mounts_ += "/bin/mount -t ext2 " + device + " " + path + " || return 1\n";
    }

    /* What the appliance does before the web server starts: mount the volumes, then the rest. */
    void set_prestart(const std::string &rest) {
        // Replaces the whole prestart script each time, always with the mounts first.
        root.write("/tmp/web/prestart.sh", mounts_ + rest);
    }

    /* The database on /volume1, running from the start of every run. */
    void database_on_volume1(const std::string &prestart = "") {
        // Values are written quoted. The start script's sed accepts them with or without quotes,
        // and after a move the tests look for an unquoted pgsql_volume line.
        root.write(kServiceConf,
                   "pgsql_volume=\"/volume1\"\npgsql_data=\"" + std::string(kOldDb) + "\"\n");
        // The order of steps is: create the data directory, write the "before-move" marker file,
        // run the caller's extra commands, then start. The extra commands therefore run before the
        // server starts, e.g. creating the hold file or a large filler.
        set_prestart("mkdir -p " + std::string(kOldDb) + " && echo before-move >" + kOldDb +
                     "/table\n" + prestart + "/usr/tarn/etc/rc.d/S30pgsql.sh start\n");
    }

    /* Runs a script with the server up. In it, "req FORM" posts to the page and prints the
     * answer on a line of its own, and "wait_ready" polls until the move has ended. */
    std::vector<Json::Value> script(const std::string &body) {
        const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/cgi-bin/";
        // req prints each answer and then a newline, so every reply is one line of output.
        // wait_ready polls check_polltask until "ready":true appears, at most 1000 times 20 ms
        // apart (about 20 s), and otherwise exits with 92.
        root.write("/tmp/web/script.sh",
                   "req() { /usr/bin/curl -s --max-time 30 --data-binary \"$1\" -b tarn_sid=" +
                       std::string(kToken) + " " + base +
                       "metadatahandler; echo; }\n"
                       "wait_ready() {\n"
                       "  i=0\n"
                       "  while ! /usr/bin/curl -s --max-time 30 --data-binary "
                       "'action=load&act_type=check_polltask' -b tarn_sid=" +
                       kToken + " " + base +
                       "metadatahandler | grep -q '\"ready\":true'; do\n"
                       "    i=$((i + 1)); [ $i -gt 1000 ] && exit 92; usleep 20000\n"
                       "  done\n"
                       "}\n" +
                       body);
        last = root.run({"/tmp/web/serve.sh", "/bin/sh", "/tmp/web/script.sh"});
        std::vector<Json::Value> replies;
        std::size_t start = 0;
        // Splits stdout at newlines and parses each line as JSON. Lines that don't parse are kept
        // as strings. For example, "403" parses as the number 403, while "before-move" becomes a
        // string. A final newline adds no empty entry, because start then equals the size.
        while (start < last.out.size()) {
            std::size_t end = last.out.find('\n', start);
            end = end == std::string::npos ? last.out.size() : end;
            Json::Value value;
            Json::CharReaderBuilder builder;
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            std::string errors;
            const std::string line = last.out.substr(start, end - start);
            if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors)) {
                value = Json::Value(line);
            }
            replies.push_back(value);
            start = end + 1;
        }
        return replies;
    }

    // An empty expected text counts as logged, so cases without a log line still pass.
    bool logged(const std::string &text) const {
        if (text.empty()) {
            return true;
        }
        for (const tarnsim::SyslogRecord &record : last.syslog) {
            if (record.message.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // A missing file reads as "", so tests comparing with "" accept either an absent or an empty
    // file.
    std::string file(const std::string &path) const {
        return root.exists(path) ? root.read(path) : "";
    }

    // The result of the latest script run, used by logged() and by failure messages.
    tarnsim::RunResult last;

  private:
    int volumes_ = 0;
    std::string mounts_;
};

// Searches the reply's "shares" array in order. It returns nullptr when the name is missing or the
// reply has no listing.
const Json::Value *share_entry(const Json::Value &reply, const std::string &name) {
    for (const Json::Value &entry : reply["shares"]) {
        if (entry["sharename"] == name) {
            return &entry;
        }
    }
    return nullptr;
}

TEST_F(MetadataHttp, LoadListsSharesWithSuitabilityAndSpeed) {
    // The database runs on /volume1, so share1 reports pgsql_exist. share4's 16 MiB volume and the
    // unmounted share list with speed "no".
    database_on_volume1();
    const std::vector<Json::Value> replies = script("req 'action=load'\n");
    ASSERT_EQ(replies.size(), 1u) << last.out << last.err;
    const Json::Value &reply = replies[0];
    ASSERT_EQ(reply["success"], true) << reply;
    EXPECT_EQ(reply["data"]["metadata_enable"], true);
    EXPECT_EQ(reply["data"]["metadata_manage"], "auto");
    EXPECT_EQ(reply["data"]["metadata_shares"], "share1");
    EXPECT_EQ(reply["data"]["check_polltask"], false);
    struct Expected {
        const char *name;
        bool indexed;
        bool exists;
        const char *speed;
    };
    for (const Expected &want :
         {Expected{"share1", false, true, "ok"}, Expected{"share2", true, false, "ok"},
          Expected{"share3", false, false, "ok"}, Expected{"share4", false, false, "no"},
          Expected{"unmounted", false, false, "no"}}) {
        const Json::Value *entry = share_entry(reply, want.name);
        ASSERT_NE(entry, nullptr) << want.name;
        EXPECT_EQ((*entry)["indexed"], want.indexed) << want.name;
        EXPECT_EQ((*entry)["pgsql_exist"], want.exists) << want.name;
        EXPECT_EQ((*entry)["speed"], want.speed) << want.name;
    }
    // A share below the volume root is no place for the database.
    EXPECT_EQ(share_entry(reply, "inner"), nullptr);
}

// errSection and errKey are the expected errinfo fields. logLine is a syslog substring, and an
// empty one is not checked.
struct ApplyCase {
    const char *name;
    std::string share3Path; /* share3's path in the share store */
    std::string form;
    std::string errSection;
    std::string errKey;
    std::string logLine;
};

// Lets gtest name each instance by its case name instead of dumping the struct's bytes.
void PrintTo(const ApplyCase &c, std::ostream *out) {
    *out << c.name;
}

class MetadataApplyRefused : public MetadataHttp, public testing::WithParamInterface<ApplyCase> {};

TEST_P(MetadataApplyRefused, AnswersTheFormErrorAndMovesNothing) {
    const ApplyCase &c = GetParam();
    // No database yet, and only small or unmounted volumes besides share3.
    root.write("/usr/tarn/etc/smb.conf", "[share3]\n\tpath=" + c.share3Path +
                                             "\n[share4]\n\tpath=/volume4\n"
                                             "[unmounted]\n\tpath=/volume9\n");
    // The database is off: a refused request must not switch it on in the settings either.
    root.write("/etc/tarninfo.conf", "runpgsql=\"no\"\n");
    // The per-case share store leaves share3 as the only candidate of usable size, and share3Path
    // decides whether even that qualifies.
    const std::vector<Json::Value> replies = script("req '" + c.form + "'\n");
    ASSERT_EQ(replies.size(), 1u) << last.out << last.err;
    EXPECT_EQ(replies[0]["success"], false) << replies[0];
    EXPECT_EQ(file("/etc/tarninfo.conf"), "runpgsql=\"no\"\n");
    EXPECT_EQ(replies[0]["errinfo"]["sec"], c.errSection) << replies[0];
    EXPECT_EQ(replies[0]["errinfo"]["key"], c.errKey) << replies[0];
    EXPECT_TRUE(logged(c.logLine)) << c.logLine;
    // No task file means no background move was started.
    EXPECT_FALSE(root.exists("/usr/tarn/var/task/@system/metadata"));
    EXPECT_EQ(file(kActions), "");
    // The service settings were never written, so the database was not placed anywhere.
    EXPECT_EQ(file(kServiceConf), "");
}

// In AutoWithoutSuitableShare, share3 lies below a volume root and so is not offered.
// VolumeWithoutUuid uses manual_non_overwrite, which reads load_metadata_shares and names the
// unmounted share on /volume9. The last two cases check no log line.
INSTANTIATE_TEST_SUITE_P(
    Requests, MetadataApplyRefused,
    testing::Values(
        ApplyCase{"AutoWithoutSuitableShare", "/volume1/inner",
                  "action=apply&act_type=save_store&metadata_enable=on&metadata_manage=auto", "ftp",
                  "ftp_no_share", "Share not found for pgsql auto select"},
        ApplyCase{"ManualWithoutShareName", "/volume3",
                  "action=apply&act_type=save_store&metadata_enable=on&metadata_manage="
                  "manual_overwrite&metadata_shares=",
                  "common", "error_system", "Empty share name"},
        ApplyCase{"ManualUnknownShare", "/volume3",
                  "action=apply&act_type=save_store&metadata_enable=on&metadata_manage="
                  "manual_overwrite&metadata_shares=nosuch",
                  "common", "error_system", "Fail to get share info of [nosuch]"},
        ApplyCase{"OverwriteOnSmallVolume", "/volume3",
                  "action=apply&act_type=save_store&metadata_enable=on&metadata_manage="
                  "manual_overwrite&metadata_shares=share4",
                  "metadata", "metadata_err_space", "[/volume4] has no enough space for pgsql"},
        ApplyCase{"VolumeWithoutUuid", "/volume9/x",
                  "action=apply&act_type=save_store&metadata_enable=on&metadata_manage="
                  "manual_non_overwrite&load_metadata_shares=unmounted",
                  "common", "error_system", "Fail to get FS UUID by key [/volume9]"},
        ApplyCase{"UnknownPlacement", "/volume3",
                  "action=apply&act_type=save_store&metadata_enable=on&metadata_manage="
                  "sideways&metadata_shares=share3",
                  "common", "error_system", "Unknown placement [sideways]"},
        ApplyCase{"UnknownActType", "/volume3", "action=apply&act_type=other", "common",
                  "error_system", ""},
        ApplyCase{"MissingActType", "/volume3", "action=apply", "common", "error_system", ""}));

// No tarn_sid cookie is sent. -o and -w make curl print only the status code, which script()
// parses as a number.
TEST_F(MetadataHttp, RequestsWithoutSessionAreRefused) {
    database_on_volume1();
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/cgi-bin/";
    std::string body;
    for (const char *form :
         {"action=load", "action=load&act_type=check_polltask",
          "action=apply&act_type=save_store&metadata_enable=on&metadata_manage=manual_"
          "overwrite&metadata_shares=share2",
          "action=apply&act_type=save_store", "action=apply&act_type=save_indexed",
          "action=apply&act_type=clean_offline"}) {
        body += "/usr/bin/curl -s -o /dev/null -w '%{http_code}\\n' --data-binary '" +
                std::string(form) + "' " + base + "metadatahandler\n";
    }
    const std::vector<Json::Value> replies = script(body);
    ASSERT_EQ(replies.size(), 6u) << last.out;
    for (const Json::Value &reply : replies) {
        EXPECT_EQ(reply, 403);
    }
    // Nothing was stopped, moved or changed.
    EXPECT_EQ(file(kActions), "start " + std::string(kOldDb) + "\n");
    EXPECT_EQ(file("/etc/tarninfo.conf"), "runpgsql=\"yes\"\nsmbxferlog=\"yes\"\n");
    EXPECT_FALSE(root.exists("/usr/tarn/var/task/@system/metadata"));
}

TEST_F(MetadataHttp, DependencyListingNamesRunningPackagesThatUseTheDatabase) {
    // photos uses the database and runs; notes uses it but is stopped; web runs without it.
    root.write("/usr/tarn/pkg/photos/INFO", "flags=\"0x13\"\n");
    root.write("/usr/tarn/pkg/notes/INFO", "flags=\"0x10\"\n");
    root.write("/usr/tarn/pkg/web/INFO", "flags=\"0x3\"\n");
    // Points notes at a process number expected not to exist, so only the photos and web pid files
    // name a live-looking pid.
    root.write("/var/run/pkg/notes.pid", "999999\n");
    database_on_volume1("echo $$ >/var/run/pkg/photos.pid && echo $$ >/var/run/pkg/web.pid\n");
    const std::vector<Json::Value> replies =
        script("req 'action=load&act_type=enumDependServices'\n");
    ASSERT_EQ(replies.size(), 1u) << last.out;
    EXPECT_EQ(replies[0]["success"], true) << replies[0];
    EXPECT_EQ(replies[0]["data"]["packages"].size(), 1u) << replies[0];
    EXPECT_EQ(replies[0]["data"]["packages"][0], "photos");
    EXPECT_EQ(replies[0]["data"]["transferLog"], true);
    // The dependency answer carries no share listing.
    EXPECT_EQ(replies[0]["shares"].size(), 0u);
}

// Each request is refused: a repeated metadata_shares, invalid UTF-8, a NUL byte, an overlong
// value, an unknown action, a bad escape and a repeated act_type. The settings must still not
// mention volume2.
TEST_F(MetadataHttp, MalformedRequestsChangeNothing) {
    database_on_volume1();
    const std::string move = "action=apply&act_type=save_store&metadata_enable=on&"
                             "metadata_manage=manual_overwrite&metadata_shares=";
    std::string body;
    for (const std::string &form :
         {move + "share2&metadata_shares=share3", move + "share%FF", move + "sh%00are2",
          move + std::string(5000, 'a'), std::string("action=other"),
          std::string("action=apply&act_type=save_store%ZZ"),
          std::string("action=load&act_type=enumDependServices&act_type=check_polltask")}) {
        body += "req '" + form + "'\n";
    }
    const std::vector<Json::Value> replies = script(body);
    ASSERT_EQ(replies.size(), 7u) << last.out;
    for (const Json::Value &reply : replies) {
        EXPECT_EQ(reply["success"], false) << reply;
    }
    EXPECT_EQ(file(kActions), "start " + std::string(kOldDb) + "\n");
    EXPECT_EQ(file(kServiceConf).find("volume2"), std::string::npos);
    EXPECT_FALSE(root.exists("/usr/tarn/var/task/@system/metadata"));
}

TEST_F(MetadataHttp, SameVolumeOnlyChangesSettings) {
    database_on_volume1();
    const std::vector<Json::Value> replies =
        script("req 'action=apply&act_type=save_store&metadata_enable=on&metadata_manage="
               "manual_overwrite&metadata_shares=share1'\n");
    ASSERT_EQ(replies.size(), 1u) << last.out;
    EXPECT_EQ(replies[0]["success"], true) << replies[0];
    // Same volume as the running database: no task is started and the service is not restarted.
    // Only the placement settings change.
    EXPECT_EQ(replies[0]["data"]["check_polltask"], false);
    EXPECT_EQ(replies[0]["data"]["metadata_manage"], "manual_overwrite");
    EXPECT_NE(share_entry(replies[0], "share1"), nullptr);
    EXPECT_EQ(file(kActions), "start " + std::string(kOldDb) + "\n");
    const std::string info = file("/etc/tarninfo.conf");
    EXPECT_NE(info.find("pgsql_fs_uuid=\"uuid-one\""), std::string::npos) << info;
    EXPECT_NE(info.find("pgsql_autoselect=\"no\""), std::string::npos) << info;
    EXPECT_NE(info.find("pgsql_manual_mode=\"overwrite\""), std::string::npos) << info;
}

TEST_F(MetadataHttp, DisableStopsTheDatabase) {
    database_on_volume1();
    // The form has no metadata_enable, and the reply reports the store as disabled. The dependents
    // are stopped through the package tool, then the service.
    const std::vector<Json::Value> replies = script("req 'action=apply&act_type=save_store'\n");
    ASSERT_EQ(replies.size(), 1u) << last.out;
    EXPECT_EQ(replies[0]["success"], true) << replies[0];
    EXPECT_EQ(replies[0]["data"]["metadata_enable"], false);
    EXPECT_EQ(file(kActions), "start " + std::string(kOldDb) + "\nstop\n");
    EXPECT_EQ(file(kPackageCalls), "stop-depend pgsql\n");
    EXPECT_NE(file("/etc/tarninfo.conf").find("runpgsql=\"no\""), std::string::npos);
}

TEST_F(MetadataHttp, IndexMarksAndOfflineCleaningAnswerWithListing) {
    database_on_volume1();
    // The first save_indexed marks share1 and leaves share2 unmarked, and the reply lists the
    // result. clean_offline answers with the full listing of five shares and queues the exact line
    // checked below. The last save_indexed carries a modRec of another shape and is refused.
    const std::vector<Json::Value> replies = script(
        "req 'action=apply&act_type=save_indexed&modRec=%5B%7B%22sharename%22%3A%22share1%22%2C"
        "%22indexed%22%3Atrue%7D%2C%7B%22sharename%22%3A%22share2%22%2C%22indexed%22%3Afalse"
        "%7D%5D'\nreq 'action=apply&act_type=clean_offline'\n"
        "req 'action=apply&act_type=save_indexed&modRec=%7B%7D'\n");
    ASSERT_EQ(replies.size(), 3u) << last.out;
    EXPECT_EQ(replies[0]["success"], true) << replies[0];
    ASSERT_NE(share_entry(replies[0], "share1"), nullptr);
    EXPECT_EQ((*share_entry(replies[0], "share1"))["indexed"], true);
    EXPECT_EQ((*share_entry(replies[0], "share2"))["indexed"], false);
    EXPECT_EQ(replies[1]["success"], true) << replies[1];
    EXPECT_EQ(replies[1]["shares"].size(), 5u);
    EXPECT_EQ(file("/usr/tarn/var/index/queue"), "delete 9\n");
    EXPECT_EQ(replies[2]["success"], false);
}

TEST_F(MetadataHttp, MoveRunsInBackgroundWhileThePagePolls) {
    // The hold file exists before the server starts, so the move's stop-depend call blocks in the
    // package tool until the script removes the file.
    database_on_volume1("touch /tmp/web/hold\n");
    const std::string move = "action=apply&act_type=save_store&metadata_enable=on&"
                             "metadata_manage=manual_overwrite&metadata_shares=share2";
    // Every request returns while the move is held in its first step.
    const std::vector<Json::Value> replies =
        script("req '" + move +
               "'\nreq 'action=load&act_type=check_polltask'\nreq 'action=load'\nreq '" + move +
               "'\nrm /tmp/web/hold\nwait_ready\nreq 'action=load&act_type=check_polltask'\n"
               "req 'action=load'\ncat /volume2/@sharebin/@database/pgsql/table\n");
    ASSERT_EQ(replies.size(), 7u) << last.out << last.err;
    EXPECT_EQ(replies[0]["success"], true) << replies[0];
    EXPECT_EQ(replies[0]["data"]["check_polltask"], true);
    // The first poll already sees the move.
    EXPECT_EQ(replies[1]["data"]["ready"], false) << replies[1];
    EXPECT_EQ(replies[1]["data"]["check_polltask"], true);
    // A load during the move has no listing.
    EXPECT_EQ(replies[2]["success"], true);
    EXPECT_EQ(replies[2]["data"]["check_polltask"], true);
    EXPECT_EQ(replies[2]["shares"].size(), 0u);
    // No second move while one runs.
    EXPECT_EQ(replies[3]["success"], false);
    // wait_ready consumed the finished task: the next poll finds none and no load lists nothing.
    EXPECT_EQ(replies[4]["data"]["ready"], true);
    EXPECT_EQ(replies[5]["data"]["metadata_shares"], "share2") << replies[5];
    EXPECT_EQ((*share_entry(replies[5], "share2"))["pgsql_exist"], true);
    // The marker file was copied with the data, so cat on the new directory prints it.
    EXPECT_EQ(replies[6], "before-move");
    // The old instance stops before the new one starts, and samba restarts last, once the move
    // succeeded.
    EXPECT_EQ(file(kActions), "start " + std::string(kOldDb) +
                                  "\nstop\nstart /volume2/@sharebin/@database/pgsql\n"
                                  "samba restart\n");
    EXPECT_EQ(file(kPackageCalls), "stop-depend pgsql\nstart-depend pgsql\n");
    EXPECT_NE(file(kServiceConf).find("pgsql_volume=/volume2"), std::string::npos);
    EXPECT_NE(file("/etc/tarninfo.conf").find("pgsql_fs_uuid=\"uuid-two\""), std::string::npos);
}

TEST_F(MetadataHttp, ApplyRequestsDuringMoveAreRefusedAndChangeNothing) {
    database_on_volume1("touch /tmp/web/hold\n");
    std::string body = "req 'action=apply&act_type=save_store&metadata_enable=on&metadata_manage="
                       "manual_overwrite&metadata_shares=share2'\n";
    for (const char *form :
         {"action=apply&act_type=save_indexed&modRec=%5B%7B%22sharename%22%3A%22share1%22%2C"
          "%22indexed%22%3Atrue%7D%5D",
          "action=apply&act_type=clean_offline", "action=apply&act_type=save_store",
          "action=apply&act_type=save_store&metadata_enable=on&metadata_manage=manual_overwrite"
          "&metadata_shares=share3",
          "action=apply&act_type=other"}) {
        body += "req '" + std::string(form) + "'\n";
    }
    body += "rm /tmp/web/hold\nwait_ready\n";
    // Snapshotted before the run, so any change to the share store by a refused request shows.
    const std::string shareStore = file("/usr/tarn/etc/smb.conf");
    const std::vector<Json::Value> replies = script(body);
    ASSERT_EQ(replies.size(), 6u) << last.out << last.err;
    EXPECT_EQ(replies[0]["data"]["check_polltask"], true) << replies[0];
    for (std::size_t i = 1; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i]["success"], false) << replies[i];
        EXPECT_EQ(replies[i]["errinfo"]["key"], "error_system") << replies[i];
        // Refusals during a move carry no data at all.
        EXPECT_EQ(replies[i]["data"], Json::Value()) << replies[i];
    }
    // Only the first move happened: no index mark, no queued cleaning, no stop, no second move.
    EXPECT_EQ(file(kActions), "start " + std::string(kOldDb) +
                                  "\nstop\nstart /volume2/@sharebin/@database/pgsql\n"
                                  "samba restart\n");
    EXPECT_EQ(file("/usr/tarn/etc/smb.conf"), shareStore);
    EXPECT_FALSE(root.exists("/usr/tarn/var/index/queue"));
    EXPECT_EQ(file(kPackageCalls), "stop-depend pgsql\nstart-depend pgsql\n");
}

TEST_F(MetadataHttp, WaitReadyReportsAliveAfterMove) {
    database_on_volume1();
    // The second request is issued only after the script stops the service itself. The loop waits
    // until the task file no longer says not_ready.
    const std::vector<Json::Value> replies =
        script("req 'action=apply&act_type=save_store&metadata_enable=on&metadata_manage=auto'\n"
               "/usr/tarn/etc/rc.d/S30pgsql.sh stop\n"
               "req 'action=apply&act_type=save_store&metadata_enable=on&metadata_manage="
               "manual_non_overwrite&load_metadata_shares=share1'\n"
               "while grep -q not_ready /usr/tarn/var/task/@system/metadata; do usleep 20000; "
               "done\nreq 'action=load&act_type=check_polltask'\n");
    ASSERT_EQ(replies.size(), 3u) << last.out << last.err;
    // Auto mode keeps the database where it runs.
    EXPECT_EQ(replies[0]["data"]["check_polltask"], false) << replies[0];
    // Loading the existing database on the same volume after it stopped: a move that starts it.
    EXPECT_EQ(replies[1]["data"]["check_polltask"], true) << replies[1];
    EXPECT_EQ(replies[2]["data"]["ready"], true) << replies[2];
    EXPECT_EQ(replies[2]["data"]["status"], "alive") << replies[2];
    // The start script writes "stop" on every stop call, so the single "stop" is the script's own.
    // The move only started the service again on /volume1 and restarted samba.
    EXPECT_EQ(file(kActions),
              "start " + std::string(kOldDb) + "\nstop\nstart " + kOldDb + "\nsamba restart\n");
}

TEST_F(MetadataHttp, FailedMoveLeavesDatabaseRunningOnOldVolume) {
    // More data than the target volume holds, though it passes the free-space check.
    database_on_volume1("mkdir -p " + std::string(kOldDb) + " && dd if=/dev/zero of=" + kOldDb +
                        "/big bs=1M count=80 2>/dev/null\n");
    const std::vector<Json::Value> replies =
        script("req 'action=apply&act_type=save_store&metadata_enable=on&metadata_manage="
               "manual_overwrite&metadata_shares=share3'\n"
               "while grep -q not_ready /usr/tarn/var/task/@system/metadata; do usleep 20000; "
               "done\ngrep result /usr/tarn/var/task/@system/metadata\n"
               "req 'action=load&act_type=check_polltask'\nreq 'action=load'\n"
               "echo \"left:$(ls -A /volume3/@sharebin/@database)\"\n"
               "cat " +
               std::string(kOldDb) + "/table\n");
    ASSERT_EQ(replies.size(), 6u) << last.out << last.err;
    EXPECT_EQ(replies[0]["data"]["check_polltask"], true) << replies[0];
    // The task file records the outcome as result=failed.
    EXPECT_EQ(replies[1], "result=failed");
    // The page stops polling, and the database runs where it was, with its data.
    EXPECT_EQ(replies[2]["data"]["ready"], true);
    EXPECT_EQ(replies[2]["data"]["status"], "alive");
    EXPECT_EQ(replies[3]["data"]["metadata_shares"], "share1") << replies[3];
    EXPECT_TRUE(logged("Fail to set pgsql service on [/volume3]"));
    // After the failed copy the service is started again on the old directory, and samba is not
    // restarted.
    EXPECT_EQ(file(kActions), "start " + std::string(kOldDb) + "\nstop\nstart " + kOldDb + "\n");
    EXPECT_EQ(replies[5], "before-move");
    // The service settings still point at /volume1.
    EXPECT_NE(file(kServiceConf).find("pgsql_volume=/volume1"), std::string::npos);
    // The settings name the volume the database stayed on.
    EXPECT_NE(file("/etc/tarninfo.conf").find("pgsql_fs_uuid=\"uuid-one\""), std::string::npos)
        << file("/etc/tarninfo.conf");
    // Nothing of the copy stays on the target.
    EXPECT_EQ(replies[4], "left:") << last.out;
}

// The same moves with the real database server of the build machine, started by the service
// script of the emulated appliance.
class MetadataRealDatabase : public MetadataHttp {
  protected:
    // Checked before the base SetUp, so no appliance is built when the server is missing.
    void SetUp() override {
        if (!std::filesystem::is_directory("/usr/lib/postgresql")) {
            GTEST_SKIP() << "PostgreSQL is not installed";
        }
        MetadataHttp::SetUp();
        if (IsSkipped()) {
            return;
        }
        root.add_bind("/usr/share/postgresql", "/usr/share/postgresql", true);
        // Accounts for the postgres user, with uid and gid 70, so the installed service script has
        // an owner to run the server as.
        root.write("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\n"
                                  "postgres:x:70:70:database:/var/run/postgresql:/bin/sh\n");
        root.write("/etc/group", "root:x:0:\npostgres:x:70:\n");
        const std::filesystem::path tools = WEBHANDLER_TOOLS_DIR;
        // Replaces the recording start script written by the base SetUp, so it must come after
        // MetadataHttp::SetUp.
        root.install(tools / "pgsql_rc.sh", "/usr/tarn/etc/rc.d/S30pgsql.sh");
        root.install(tools / "sql.sh", "/usr/bin/sql");
    }

    /* A database with one row on /volume1, running; prestart adds to the data directory. */
    void database_with_row(const std::string &prestart = "") {
        root.write(kServiceConf,
                   "pgsql_volume=\"/volume1\"\npgsql_data=\"" + std::string(kOldDb) + "\"\n");
        // Unlike database_on_volume1, this starts the server and writes a row first, so the extra
        // prestart commands run against a live database. The chain ends the prestart with 1 if any
        // step fails.
        set_prestart("mkdir -p " + std::string(kOldDb) +
                     " && /usr/tarn/etc/rc.d/S30pgsql.sh start && /usr/bin/sql \"create table "
                     "notes (text text); insert into notes values ('written before the "
                     "move')\" >/dev/null || exit 1\n" +
                     prestart);
    }
};

TEST_F(MetadataRealDatabase, MovedDatabaseKeepsItsData) {
    database_with_row();
    const std::vector<Json::Value> replies =
        script("req 'action=apply&act_type=save_store&metadata_enable=on&metadata_manage="
               "manual_overwrite&metadata_shares=share2'\nwait_ready\n"
               "/usr/bin/sql 'show data_directory'\n/usr/bin/sql 'select text from notes'\n"
               "awk '$2 == \"/volume2\" { print $1, $3 }' /proc/mounts\n");
    ASSERT_EQ(replies.size(), 4u) << last.out << last.err;
    EXPECT_EQ(replies[0]["data"]["check_polltask"], true) << replies[0];
    // The server itself reports its new data directory.
    EXPECT_EQ(replies[1], "/volume2/@sharebin/@database/pgsql");
    EXPECT_EQ(replies[2], "written before the move");
    // The new home is a file system of its own on a loop device.
    EXPECT_EQ(replies[3], "/dev/vol2 ext2");
}

TEST_F(MetadataRealDatabase, MoveToFullVolumeLeavesDatabaseOnOldVolume) {
    // The filler goes into the live data directory, making the copy larger than volume3 holds
    // while the free-space check still passes.
    database_with_row("dd if=/dev/zero of=" + std::string(kOldDb) +
                      "/filler bs=1M count=80 2>/dev/null\n");
    const std::vector<Json::Value> replies =
        script("req 'action=apply&act_type=save_store&metadata_enable=on&metadata_manage="
               "manual_overwrite&metadata_shares=share3'\nwait_ready\n"
               "/usr/bin/sql 'show data_directory'\n/usr/bin/sql 'select text from notes'\n"
               "echo \"left:$(ls -A /volume3/@sharebin/@database)\"\n");
    ASSERT_EQ(replies.size(), 4u) << last.out << last.err;
    EXPECT_EQ(replies[0]["data"]["check_polltask"], true) << replies[0];
    // The server still serves the old directory, with its row, and nothing was left on volume3.
    EXPECT_EQ(replies[1], kOldDb);
    EXPECT_EQ(replies[2], "written before the move");
    EXPECT_EQ(replies[3], "left:");
    EXPECT_TRUE(logged("Fail to set pgsql service on [/volume3]"));
}

} // namespace
