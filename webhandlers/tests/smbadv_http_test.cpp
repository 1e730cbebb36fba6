// The SMB advanced options page through the web server: load, apply, cache clearing, refusals.
#include <gtest/gtest.h>

#include <string>

#include "web_server_fixture.h"

namespace {

// The option file and the restart log, both as paths inside the test root.
constexpr const char *kOptionFile = "/usr/tarn/etc/smbinfo.conf";
constexpr const char *kRestarts = "/tmp/samba.restarts";
// Sections written after [global] in every file, including a ";" comment line, so the tests can
// check that apply leaves them intact.
const std::string kOtherSections = "[homes]\n    path=/volume1/homes\n; kept comment\n"
                                   "[public]\n    read only=no\n";

class SmbAdvHttp : public WebServerTest {
  protected:
    void SetUp() override {
        WebServerTest::SetUp();
        // When the base fixture has skipped the test, nothing is installed.
        if (IsSkipped()) {
            return;
        }
        install_handler("smbadvhandler");
        // The SMB service's start script: records each request it gets.
        root.write("/usr/tarn/etc/rc.d/S80samba.sh",
                   std::string("#!/bin/sh\necho \"$1\" >> ") + kRestarts + "\n", 0755);
    }
    // An empty string means the start script was never run.
    std::string restarts() const { return root.exists(kRestarts) ? root.read(kRestarts) : ""; }
};

// "log level=0" loads as false, and "reset on zero vc=YES" loads as true while "follow
// symlinks=YES" loads as false. enable_vetofile stays false even though veto files is set, and
// runsamba is read from tarninfo.conf.
TEST_F(SmbAdvHttp, LoadReportsTheStoredOptions) {
    root.write(kOptionFile, "[global]\n    log level=0\n    reset on zero vc=YES\n"
                            "    follow symlinks=YES\n    veto files=/.DS_Store/\n"
                            "    vfs objects=dirsort\n" +
                                kOtherSections);
    root.write("/etc/tarninfo.conf", "runsamba=\"yes\"\n");
    const HttpReply reply = post("smbadvhandler", "action=load");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["success"], true);
    const Json::Value &data = reply.json["data"];
    EXPECT_EQ(data["loglevel"], false);
    EXPECT_EQ(data["reset_on_zero_vc"], true);
    EXPECT_EQ(data["symlink"], false);
    EXPECT_EQ(data["dirsort"], true);
    EXPECT_EQ(data["vetofile"], "/.DS_Store/");
    EXPECT_EQ(data["enable_vetofile"], false);
    EXPECT_EQ(data["runsamba"], true);
}

// A GET with no option file and no tarninfo.conf gives the defaults and no runsamba field.
TEST_F(SmbAdvHttp, LoadWithoutOptionFileGivesDefaults) {
    const HttpReply reply = get("smbadvhandler", "action=load");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["data"]["loglevel"], false);
    EXPECT_EQ(reply.json["data"]["vetofile"], "");
    EXPECT_FALSE(reply.json["data"].isMember("runsamba"));
}

struct ApplyCase {
    const char *name;
    std::string stored; /* section "global" as stored, before the other sections */
    std::string form;
    bool success;
    std::string after; /* section "global" afterwards */
};

class SmbAdvApply : public SmbAdvHttp, public testing::WithParamInterface<ApplyCase> {};

// A successful apply sends exactly one "restart" to the start script; a failed one sends none.
// Values that are already stored count as a failure.
TEST_P(SmbAdvApply, ChangesTheFileAndRestartsOnlyOnChange) {
    const ApplyCase &c = GetParam();
    root.write(kOptionFile, c.stored + kOtherSections);
    const HttpReply reply = post("smbadvhandler", "action=apply&" + c.form);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["success"], c.success) << reply.body;
    EXPECT_EQ(root.read(kOptionFile), c.after + kOtherSections);
    EXPECT_EQ(restarts(), c.success ? "restart\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SmbAdvApply,
    testing::Values(ApplyCase{"unchanged_values_fail_without_restart",
                              "[global]\n    log level=2\n    msdfs root=yes\n",
                              "loglevel=2&msdfs=on", false,
                              "[global]\n    log level=2\n    msdfs root=yes\n"},
                    ApplyCase{"vfs_objects_always_counts", "[global]\n    vfs objects=dirsort\n",
                              "dirsort=on", true, "[global]\n    vfs objects=dirsort\n"},
                    ApplyCase{"missing_widelink_removes_both",
                              "[global]\n    wide links=yes\n    allow insecure widelinks=yes\n",
                              "", true, "[global]\n"},
                    ApplyCase{"absent_loglevel_removes_key", "[global]\n    log level=0\n", "",
                              true, "[global]\n"},
                    ApplyCase{"line_feed_in_value_refused", "[global]\n    log level=1\n",
                              "loglevel=1%0Asecurity%3Dshare", false,
                              "[global]\n    log level=1\n"},
                    ApplyCase{"carriage_return_in_veto_refused", "[global]\n    veto files=/a/\n",
                              "vetofile=/a/%0D", false, "[global]\n    veto files=/a/\n"}),
    [](const testing::TestParamInfo<ApplyCase> &param) { return std::string(param.param.name); });

// Each listed cache and its ".bkp" copy are removed, an unlisted .tdb file is kept, and the
// service is restarted once.
TEST_F(SmbAdvHttp, ClearCacheRemovesDatabasesAndBackupsThenRestarts) {
    const std::vector<std::string> caches = {"/var/run/idmap_cache.tdb", "/tmp/gencache.tdb",
                                             "/tmp/gencacche.tdb",
                                             "/var/run/netsamlogon_cache.tdb"};
    for (const std::string &cache : caches) {
        root.write(cache, "tdb");
        root.write(cache + ".bkp", "tdb");
    }
    root.write("/tmp/other.tdb", "kept");
    const HttpReply reply = post("smbadvhandler", "action=clearCache");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["success"], true);
    for (const std::string &cache : caches) {
        EXPECT_FALSE(root.exists(cache)) << cache;
        EXPECT_FALSE(root.exists(cache + ".bkp")) << cache;
    }
    EXPECT_TRUE(root.exists("/tmp/other.tdb"));
    EXPECT_EQ(restarts(), "restart\n");
}

// Posts without a session (third argument false) get 403 with error_noprivilege for every action,
// including an empty form. A session cookie shaped as a relative path is refused the same way, and
// nothing is changed, removed or restarted.
TEST_F(SmbAdvHttp, RequestsWithoutSessionAreRefusedForEveryAction) {
    const std::string stored = "[global]\n    log level=1\n" + kOtherSections;
    root.write(kOptionFile, stored);
    root.write("/tmp/connections.tdb", "tdb");
    for (const char *form :
         {"action=load", "action=apply&loglevel=5", "action=clearCache", "action=other", ""}) {
        const HttpReply reply = post("smbadvhandler", form, false);
        EXPECT_EQ(reply.status, 403) << form;
        EXPECT_EQ(reply.json["success"], false) << form;
        EXPECT_EQ(reply.json["errinfo"]["key"], "error_noprivilege") << form;
    }
    const HttpReply forged =
        curl({"-b", "tarn_sid=../../../../etc/tarninfo.conf", "--data", "action=load",
              "http://127.0.0.1:" + std::to_string(port) + "/cgi-bin/smbadvhandler"});
    EXPECT_EQ(forged.status, 403);
    EXPECT_EQ(root.read(kOptionFile), stored);
    EXPECT_TRUE(root.exists("/tmp/connections.tdb"));
    EXPECT_EQ(restarts(), "");
}

// A repeated field, undecodable bytes, a 5000-character value, a 70 KiB field or a malformed
// percent escape gives 400. An unknown or missing action still answers 200 with success false.
// None of them touches the file or restarts the service.
TEST_F(SmbAdvHttp, BadRequestsGetTheErrorAnswerAndChangeNothing) {
    const std::string stored = "[global]\n    log level=1\n" + kOtherSections;
    root.write(kOptionFile, stored);
    struct BadCase {
        std::string form;
        int status;
    };
    const BadCase cases[] = {
        {"action=apply&loglevel=3&loglevel=4", 400},
        {"action=apply&vetofile=%FF%FE", 400},
        {"action=apply&vetofile=" + std::string(5000, 'v'), 400},
        {"action=apply&x=" + std::string(70 * 1024, 'x'), 400},
        {"action=apply&loglevel=%ZZ", 400},
        {"action=unknown", 200},
        {"loglevel=3", 200},
    };
    for (const BadCase &c : cases) {
        const HttpReply reply = post("smbadvhandler", c.form);
        EXPECT_EQ(reply.status, c.status) << c.form.substr(0, 60);
        EXPECT_EQ(reply.json["success"], false) << c.form.substr(0, 60);
    }
    // Larger than the server accepts at all.
    const HttpReply huge = post("smbadvhandler", "action=apply&x=" + std::string(200 * 1024, 'x'));
    EXPECT_EQ(huge.status, 413);
    EXPECT_EQ(root.read(kOptionFile), stored);
    EXPECT_EQ(restarts(), "");
}

// One option-file state and what a load followed by an apply should do with it.
struct OptionFileCase {
    const char *name;
    bool present;
    std::string stored;
    bool applied;      /* the apply "loglevel=3" succeeds */
    std::string after; /* the file afterwards */
};

// Prints only the case name, so failure messages do not dump raw file bytes.
void PrintTo(const OptionFileCase &c, std::ostream *out) {
    *out << c.name;
}

class SmbAdvOptionFile : public SmbAdvHttp, public testing::WithParamInterface<OptionFileCase> {};

// The load and the apply are sent in order. The load succeeds with loglevel false in every case,
// even for unusable files that hold "log level=1", while the apply succeeds only on a file that
// can be rewritten.
TEST_P(SmbAdvOptionFile, LoadGivesDefaultsAndApplyChangesOnlyARewritableFile) {
    const OptionFileCase &c = GetParam();
    if (c.present) {
        root.write(kOptionFile, c.stored);
    }
    const std::vector<HttpReply> replies =
        post_all("smbadvhandler", {"action=load", "action=apply&loglevel=3"});
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].json["success"], true) << replies[0].body;
    EXPECT_EQ(replies[0].json["data"]["loglevel"], false) << replies[0].body;
    EXPECT_EQ(replies[1].json["success"], c.applied) << replies[1].body;
    EXPECT_EQ(root.exists(kOptionFile) ? root.read(kOptionFile) : "(none)", c.after);
    EXPECT_FALSE(root.exists(std::string(kOptionFile) + ".tmp"));
    EXPECT_EQ(restarts(), c.applied ? "restart\n" : "");
}

// A missing file is created with the section. A binary file or one with a doubled global section
// is left as it was, and a doubled non-global section is rewritten around the new value. The
// explicit length keeps the embedded NUL in the binary contents.
INSTANTIATE_TEST_SUITE_P(
    Files, SmbAdvOptionFile,
    testing::Values(
        OptionFileCase{"missing", false, "", true, "\n[global]\n    log level=3\n"},
        OptionFileCase{"binary", true, std::string("[global]\n    log level=1\n\0\x7f\x01junk", 31),
                       false, std::string("[global]\n    log level=1\n\0\x7f\x01junk", 31)},
        OptionFileCase{
            "global_twice", true,
            "[global]\n    log level=1\n[homes]\n    path=/h\n[global]\n    log level=2\n", false,
            "[global]\n    log level=1\n[homes]\n    path=/h\n[global]\n    log level=2\n"},
        OptionFileCase{"other_section_twice", true,
                       "[homes]\n    path=/h\n[global]\n    msdfs root=yes\n[homes]\n    path=/g\n",
                       true,
                       "[homes]\n    path=/h\n[global]\n    log level=3\n[homes]\n    path=/g\n"}),
    [](const testing::TestParamInfo<OptionFileCase> &param) {
        return std::string(param.param.name);
    });

} // namespace
