/*
 * Tests admin_session_valid against session files in a temporary directory, with a fixed clock so
 * that expiry is predictable. The cases cover one accepted session, each way a cookie or file is
 * refused, and a session name that is a link to a valid file.
 */
#include "tarncgi/admin_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace {

const std::string kToken = "0123456789abcdefABCDEF0123456789abcdef01";
// Sessions ending at 1800000100 are live at this time, while one ending at 1799999999 has expired.
constexpr std::time_t kNow = 1800000000;

class AdminSession : public testing::Test {
  protected:
    void SetUp() override {
        // Session files must belong to uid 0 to pass the ownership check, and only a root run can
        // create them.
        if (geteuid() != 0) {
            GTEST_SKIP() << "session files must belong to root";
        }
        // The directory itself must not be group or world writable.
        chmod(dir.path().c_str(), 0755);
    }
    void write_session(const std::string &token, const std::string &contents, mode_t mode = 0600) {
        tarntest::write_file(dir.file(token), contents);
        chmod(dir.file(token).c_str(), mode);
    }
    bool valid(const std::string &cookie) const {
        return tarncgi::admin_session_valid(cookie, dir.path().string(), kNow);
    }
    tarntest::TempDir dir;
};

TEST_F(AdminSession, LiveAdministratorSessionIsAccepted) {
    write_session(kToken, "user=admin\nadmin=yes\nexpires=1800000100\n");
    EXPECT_TRUE(valid("lang=en; tarn_sid=" + kToken));
}

TEST_F(AdminSession, RefusedSessions) {
    write_session(kToken, "user=admin\nadmin=yes\nexpires=1800000100\n");
    const std::string otherToken(40, 'b');
    write_session(otherToken, "user=guest\nadmin=no\nexpires=1800000100\n");
    const std::string expiredToken(40, 'c');
    write_session(expiredToken, "admin=yes\nexpires=1799999999\n");
    const std::string writableToken(40, 'd');
    // Mode 0666 leaves the file group and world writable.
    write_session(writableToken, "admin=yes\nexpires=1800000100\n", 0666);
    const std::string badExpiry(40, 'e');
    write_session(badExpiry, "admin=yes\nexpires=18000001x\n");
    // Besides the bad files, the refused cookies include no cookie, an empty token, a token with
    // no file, path characters, a 31-character token, the cookie given twice, and another cookie
    // name.
    for (const std::string &cookie :
         {std::string(""), std::string("tarn_sid="), "tarn_sid=" + otherToken,
          "tarn_sid=" + expiredToken, "tarn_sid=" + writableToken, "tarn_sid=" + badExpiry,
          "tarn_sid=" + std::string(40, 'f'), std::string("tarn_sid=../../etc/passwd"),
          "tarn_sid=" + kToken.substr(0, 31), "tarn_sid=" + kToken + "; tarn_sid=" + kToken,
          "other_sid=" + kToken}) {
        EXPECT_FALSE(valid(cookie)) << cookie;
    }
}

TEST_F(AdminSession, LinkedSessionFileIsRefused) {
    write_session(kToken, "admin=yes\nexpires=1800000100\n");
    const std::string linked(40, 'a');
    // The link points at a valid session, so only lstat's type check refuses it.
    std::filesystem::create_symlink(dir.file(kToken), dir.file(linked));
    EXPECT_FALSE(valid("tarn_sid=" + linked));
}

} // namespace
