// Malformed requests through the web server, for every handler: the framework answers them
// itself with its error, and the handler never runs, so nothing is read, changed or restarted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web_server_fixture.h"

namespace {

const char *const kHandlers[] = {"smbadvhandler", "usbmodemhandler", "metadatahandler"};

/* Each would do something real if it were taken: change an option, dial, move the database. */
const std::vector<std::string> kBadForms = {
    // duplicate field
    "action=apply&action=load&loglevel=3",
    "action=apply&subaction=connect&target=usbmodem1&target=usbmodem2",
    // not UTF-8, an overlong encoding, a NUL
    "action=apply&loglevel=%C0%B3",
    "action=apply&act_type=save_store&metadata_shares=share%FF",
    "action=apply&subaction=profile&target=usbmodem1&apn=a%00b",
    // overlong field and field name
    "action=apply&vetofile=" + std::string(5000, 'v'),
    "action=apply&" + std::string(5000, 'k') + "=1",
    // malformed escape
    "action=apply&act_type=clean_offline%G1",
    // body over the framework's limit, though under the web server's
    "action=apply&act_type=clean_offline&x=" + std::string(70 * 1024, 'x'),
};

class BadRequestHttp : public WebServerTest, public testing::WithParamInterface<const char *> {
  protected:
    void SetUp() override {
        WebServerTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        install_handler(GetParam());
        root.write("/usr/tarn/etc/smbinfo.conf", "[global]\n    log level=1\n");
        root.write("/usr/tarn/etc/rc.d/S80samba.sh", "#!/bin/sh\necho \"$1\" >>/tmp/restarts\n",
                   0755);
    }
};

TEST_P(BadRequestHttp, FrameworkAnswersWithErrorAndHandlerDoesNothing) {
    const std::vector<HttpReply> replies = post_all(GetParam(), kBadForms);
    ASSERT_EQ(replies.size(), kBadForms.size());
    for (std::size_t i = 0; i < replies.size(); ++i) {
        const std::string form = kBadForms[i].substr(0, 70);
        EXPECT_EQ(replies[i].status, 400) << form;
        EXPECT_EQ(replies[i].json["success"], false) << form;
        EXPECT_EQ(replies[i].json["errinfo"]["key"], "error_badrequest") << form;
    }
    // The only trace is the framework's own line per request.
    std::size_t refusals = 0;
    for (const tarnsim::SyslogRecord &record : replies[0].syslog) {
        EXPECT_NE(record.message.find("Bad request:"), std::string::npos) << record.message;
        refusals += record.message.find("Bad request:") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(refusals, kBadForms.size());
    EXPECT_EQ(root.read("/usr/tarn/etc/smbinfo.conf"), "[global]\n    log level=1\n");
    EXPECT_FALSE(root.exists("/tmp/restarts"));
    EXPECT_FALSE(root.exists("/usr/tarn/var/index/queue"));
    EXPECT_FALSE(root.exists("/usr/tarn/var/task/@system/metadata"));
    EXPECT_FALSE(root.exists("/etc/tarninfo.conf"));
}

INSTANTIATE_TEST_SUITE_P(Handlers, BadRequestHttp, testing::ValuesIn(kHandlers),
                         [](const testing::TestParamInfo<const char *> &param) {
                             return std::string(param.param);
                         });

} // namespace
