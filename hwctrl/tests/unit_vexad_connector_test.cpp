// The status daemon client against a stand-in daemon on the real datagram socket path.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tarnsdk/error.h"
#include "unit_vexad_fake_daemon.h"

namespace {

using vexadtest::Answer;
using vexadtest::FakeVexad;

// Every test here binds the daemon's socket path, takes its lock or switches user, which needs an
// effective user id of 0; otherwise the test is skipped.
class VexadConnector : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root";
        }
    }
};

// The value placed at byte 34 of the fake daemon's 64-byte status record, and the hibernation
// status the client should derive from it.
struct HibernationCase {
    unsigned char byte34;
    int status;
};

class VexadHibernation : public VexadConnector,
                         public ::testing::WithParamInterface<HibernationCase> {};

// The client sends exactly one request, with connect number 3, asking for output, carrying no
// data. The datagram still measures 524 bytes, as seen through MSG_TRUNC. Afterwards the client's
// socket file must be gone.
TEST_P(VexadHibernation, FlagBitOfTheStatusRecord) {
    FakeVexad daemon(Answer::Status, GetParam().byte34);
    int status = DISK_UNKNOWN;
    ASSERT_EQ(TARNVexadStatusGet(TYPE_DISK_HIBERNATION, &status), 0);
    EXPECT_EQ(status, GetParam().status);
    std::vector<VEXAD_CONNECTOR_MSG_IN> requests = daemon.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].iConnectNum, 3);
    EXPECT_EQ(requests[0].blNeedOutput, 1);
    EXPECT_EQ(requests[0].iDataLen, 0);
    EXPECT_EQ(daemon.sizes()[0], 524);
    EXPECT_EQ(access(VEXAD_CONNECTOR_CLIENT_PATH, F_OK), -1) << "client path left behind";
}

// Only bit 0x04 of the byte decides: 0x04 and 0xFF have it set, while 0x00 and 0xFB, which is
// every bit but that one, do not.
INSTANTIATE_TEST_SUITE_P(Cases, VexadHibernation,
                         ::testing::Values(HibernationCase{0x04, DISK_IN_HIBERNATION},
                                           HibernationCase{0xFF, DISK_IN_HIBERNATION},
                                           HibernationCase{0x00, DISK_NOT_IN_HIBERNATION},
                                           HibernationCase{0xFB, DISK_NOT_IN_HIBERNATION}));

// How the fake daemon misbehaves, and the error code the client should leave behind.
struct BadAnswerCase {
    const char *what;
    Answer answer;
    int error;
};

class VexadBadAnswer : public VexadConnector,
                       public ::testing::WithParamInterface<BadAnswerCase> {};

// The inner scope destroys the first fake, unlinking the server path, before the second one binds.
// The second exchange shows that a failed exchange does not block the next one.
TEST_P(VexadBadAnswer, FailsClearlyAndTheNextExchangeWorks) {
    const BadAnswerCase &c = GetParam();
    {
        FakeVexad daemon(c.answer, 0x04);
        int status = DISK_UNKNOWN;
        EXPECT_EQ(TARNVexadStatusGet(TYPE_DISK_HIBERNATION, &status), -1) << c.what;
        EXPECT_EQ(TLIBCErrGet(), c.error) << c.what;
        EXPECT_EQ(status, DISK_UNKNOWN) << c.what;
    }
    FakeVexad daemon(Answer::Status, 0x04);
    int status = DISK_UNKNOWN;
    EXPECT_EQ(TARNVexadStatusGet(TYPE_DISK_HIBERNATION, &status), 0) << c.what;
    EXPECT_EQ(status, DISK_IN_HIBERNATION) << c.what;
}

// Malformed or mismatched replies give TLIBC_ERR_FORMAT. A non-zero iConnectReturn gives
// TLIBC_ERR_SYSTEM. A datagram from anywhere but the daemon's path is ignored, so that case times
// out just like silence.
INSTANTIATE_TEST_SUITE_P(
    Cases, VexadBadAnswer,
    ::testing::Values(
        BadAnswerCase{"short reply", Answer::Short, TLIBC_ERR_FORMAT},
        BadAnswerCase{"long reply", Answer::Long, TLIBC_ERR_FORMAT},
        BadAnswerCase{"reply to another request", Answer::WrongNumber, TLIBC_ERR_FORMAT},
        BadAnswerCase{"daemon reports an error", Answer::ServerError, TLIBC_ERR_SYSTEM},
        BadAnswerCase{"status record without the flag", Answer::ShortRecord, TLIBC_ERR_FORMAT},
        BadAnswerCase{"silent daemon", Answer::Silent, TLIBC_ERR_LOCK_TIMEOUT},
        BadAnswerCase{"only a foreign sender answers", Answer::ForeignOnly,
                      TLIBC_ERR_LOCK_TIMEOUT}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

// A forged reply with byte 34 inverted arrives first and would read as hibernating. The NOT_IN
// result shows the client discarded it and used the daemon's reply.
TEST_F(VexadConnector, AForgedReplyIsDroppedForTheDaemons) {
    FakeVexad daemon(Answer::ForeignFirst, 0x00);
    int status = DISK_UNKNOWN;
    ASSERT_EQ(TARNVexadStatusGet(TYPE_DISK_HIBERNATION, &status), 0);
    EXPECT_EQ(status, DISK_NOT_IN_HIBERNATION);
}

TEST_F(VexadConnector, AnUnprivilegedProcessOnTheDaemonsPathIsNotBelieved) {
    /* With the daemon absent, a process of another user binds its socket path and answers; a
       client socket that anyone may write to (umask 0) lets the answer through. */
    int ready[2];
    // The pipe holds the parent until the child has bound the path. Otherwise the call could find
    // no server and fail with TLIBC_ERR_SYSTEM instead of timing out.
    ASSERT_EQ(pipe(ready), 0);
    pid_t squatter = fork();
    ASSERT_GE(squatter, 0);
    if (squatter == 0) {
        // The child switches to another user and group before binding, then sets mode 0666 so that
        // the root client can send to it. The result goes back as one byte.
        char ok = setgid(65534) == 0 && setuid(65534) == 0 ? 1 : 0;
        int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un server{};
        server.sun_family = AF_UNIX;
        std::strcpy(server.sun_path, VEXAD_CONNECTOR_SERVER_PATH);
        ok = ok && bind(fd, reinterpret_cast<sockaddr *>(&server), sizeof(server)) == 0 &&
             chmod(VEXAD_CONNECTOR_SERVER_PATH, 0666) == 0;
        (void)!write(ready[1], &ok, 1);
        VEXAD_CONNECTOR_MSG_IN request{};
        if (ok && recv(fd, &request, sizeof(request), 0) == sizeof(request)) {
            unsigned char record[64] = {};
            record[34] = 0x04;
            VEXAD_CONNECTOR_MSG_OUT reply{};
            TARNVexadCopy2MsgOut(request.iConnectNum, &reply, record, sizeof(record));
            sockaddr_un client{};
            client.sun_family = AF_UNIX;
            std::strcpy(client.sun_path, VEXAD_CONNECTOR_CLIENT_PATH);
            sendto(fd, &reply, sizeof(reply), 0, reinterpret_cast<sockaddr *>(&client),
                   sizeof(client));
        }
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    int status = DISK_UNKNOWN;
    // A zero umask leaves the client socket writable by the other user, so the reply can arrive.
    // The client must still reject it, and the old mask is restored right after.
    mode_t mask = umask(0);
    EXPECT_EQ(TARNVexadStatusGet(TYPE_DISK_HIBERNATION, &status), -1);
    umask(mask);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_LOCK_TIMEOUT);
    EXPECT_EQ(status, DISK_UNKNOWN);
    int exitStatus = 0;
    waitpid(squatter, &exitStatus, 0);
    close(ready[0]);
    close(ready[1]);
    // The child bound the server path and exited without removing it, so it is removed here for
    // later tests.
    unlink(VEXAD_CONNECTOR_SERVER_PATH);
}

// With nothing bound on the server path, sending fails, which yields TLIBC_ERR_SYSTEM rather than
// a timeout.
TEST_F(VexadConnector, AbsentDaemonFails) {
    int status = DISK_UNKNOWN;
    EXPECT_EQ(TARNVexadStatusGet(TYPE_DISK_HIBERNATION, &status), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_SYSTEM);
}

// Without a request for output, the client returns once the datagram is sent. The daemon thread
// records it later, so the loop polls for up to 200 × 5 ms. iDataLen is 6 because sizeof counts
// the terminator of "fan 3".
TEST_F(VexadConnector, ARequestWithoutReplyReturnsAfterSending) {
    FakeVexad daemon(Answer::Silent);
    VEXAD_CONNECTOR_MSG_IN in;
    const char data[] = "fan 3";
    ASSERT_EQ(TARNVexadCopy2MsgIn(17, &in, data, sizeof(data), false), 0);
    ASSERT_EQ(TARNVexadConnectorClient(&in, nullptr), 0);
    std::vector<VEXAD_CONNECTOR_MSG_IN> requests;
    for (int i = 0; i < 200 && requests.empty(); ++i) {
        usleep(5000);
        requests = daemon.requests();
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].iConnectNum, 17);
    EXPECT_EQ(requests[0].iDataLen, static_cast<int>(sizeof(data)));
    EXPECT_STREQ(requests[0].szData, "fan 3");
}

// The child holds lockf on the lock file until the release pipe is written. Meanwhile the client
// times out with TLIBC_ERR_LOCK_TIMEOUT and the daemon receives nothing. Once the child exits and
// its lock is gone, the same call succeeds.
TEST_F(VexadConnector, ALockHeldElsewhereFailsWithoutSending) {
    FakeVexad daemon(Answer::Status);
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        int fd = open(VEXAD_CONNECTOR_LOCK_PATH, O_RDWR | O_CREAT, 0666);
        char byte = lockf(fd, F_LOCK, 0) == 0 ? 1 : 0;
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    char locked = 0;
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 1);
    int status = DISK_UNKNOWN;
    EXPECT_EQ(TARNVexadStatusGet(TYPE_DISK_HIBERNATION, &status), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_LOCK_TIMEOUT);
    ASSERT_EQ(write(release[1], &locked, 1), 1);
    int exitStatus = 0;
    waitpid(holder, &exitStatus, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) {
        close(fd);
    }
    EXPECT_TRUE(daemon.requests().empty());
    EXPECT_EQ(TARNVexadStatusGet(TYPE_DISK_HIBERNATION, &status), 0);
}

// An unknown status type or a null status fails. So does a request that wants output but gets no
// output buffer, and a null request. Each of the last calls leaves TLIBC_ERR_BAD_PARAMETER.
TEST_F(VexadConnector, UnknownStatusTypeAndMissingArguments) {
    FakeVexad daemon(Answer::Status);
    int status = DISK_UNKNOWN;
    EXPECT_EQ(TARNVexadStatusGet(TYPE_UNKNOWN, &status), -1);
    EXPECT_EQ(TARNVexadStatusGet(TYPE_DISK_HIBERNATION, nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    VEXAD_CONNECTOR_MSG_IN in{};
    in.blNeedOutput = 1;
    EXPECT_EQ(TARNVexadConnectorClient(&in, nullptr), -1);
    EXPECT_EQ(TARNVexadConnectorClient(nullptr, nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

// A data length passed to TARNVexadCopy2MsgIn and the return value expected for it.
struct PackCase {
    int len;
    int result;
};

class VexadPackIn : public ::testing::TestWithParam<PackCase> {};

// Filling the struct with 0x5A first makes any reserved byte left unwritten show up as non-zero.
// The true argument becomes blNeedOutput 1.
TEST_P(VexadPackIn, DataLengthLimits) {
    std::vector<char> data(600, 'x');
    VEXAD_CONNECTOR_MSG_IN in;
    std::memset(&in, 0x5A, sizeof(in));
    EXPECT_EQ(TARNVexadCopy2MsgIn(9, &in, data.data(), GetParam().len, true), GetParam().result);
    if (GetParam().result == 0) {
        EXPECT_EQ(in.iConnectNum, 9);
        EXPECT_EQ(in.iDataLen, GetParam().len);
        EXPECT_EQ(in.blNeedOutput, 1);
        EXPECT_EQ(in.reserved[0] | in.reserved[1] | in.reserved[2], 0);
    } else {
        EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    }
}

// Lengths from 1 to 512 are accepted; 0, -1 and 513 are refused.
INSTANTIATE_TEST_SUITE_P(Cases, VexadPackIn,
                         ::testing::Values(PackCase{1, 0}, PackCase{512, 0}, PackCase{513, -1},
                                           PackCase{0, -1}, PackCase{-1, -1}));

// A length of 513 returns -1 and also marks the reply itself with iConnectReturn -1. A length of
// 512 fills it normally. Null data or a zero length fail.
TEST(VexadPackOut, OverlongDataMarksTheReplyFailed) {
    std::vector<char> data(600, 'y');
    VEXAD_CONNECTOR_MSG_OUT out{};
    EXPECT_EQ(TARNVexadCopy2MsgOut(4, &out, data.data(), 513), -1);
    EXPECT_EQ(out.iConnectReturn, -1);
    ASSERT_EQ(TARNVexadCopy2MsgOut(4, &out, data.data(), 512), 0);
    EXPECT_EQ(out.iConnectReturn, 0);
    EXPECT_EQ(out.iConnectNum, 4);
    EXPECT_EQ(out.iDataLen, 512);
    EXPECT_EQ(TARNVexadCopy2MsgOut(4, &out, nullptr, 5), -1);
    EXPECT_EQ(TARNVexadCopy2MsgOut(4, &out, data.data(), 0), -1);
}

} // namespace
