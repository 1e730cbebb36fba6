// The LUN backup job reader on a settings file in a temporary directory.
#include <gtest/gtest.h>

#include <string>

#include "../src/lunbkp_task.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "temp_dir.h"

namespace {

// Three jobs: "local" with empty quoted values, "remote" with a quoted server and an unquoted ip,
// and "bare" with no keys at all.
constexpr const char *kConf = "[local]\n"
                              "\tlunname=\"lun-a\"\n"
                              "\tbkp_server=\"\"\n"
                              "\tbkp_ip=\"\"\n"
                              "[remote]\n"
                              "\tbkp_server=\"vault.example\"\n"
                              "\tbkp_ip=10.0.0.2\n"
                              "[bare]\n";

// Every test starts from kConf. get() reads through lunbkp_task_get_at with this fixture's file
// instead of the default one.
class LunBkpTask : public ::testing::Test {
  protected:
    void SetUp() override { tarntest::write_file(conf_, kConf); }
    int get(const char *szTask, PTARN_LUNBKP_TASK pTask) {
        return tarnsdk::lunbkp_task_get_at(conf_.c_str(), szTask, pTask);
    }
    tarntest::TempDir dir_;
    std::string conf_ = dir_.file("lunbkptask.conf");
};

TEST_F(LunBkpTask, ReadsTheDestinationOfAJob) {
    struct Case {
        const char *task;
        const char *server;
        const char *ip;
    };
    // "bare" succeeds with both fields empty, just as "local" does with explicit empty quotes.
    for (const Case &c : {Case{"remote", "vault.example", "10.0.0.2"}, Case{"local", "", ""},
                          Case{"bare", "", ""}}) {
        SCOPED_TRACE(c.task);
        // Zeroed on each pass, so a field left over from an earlier case cannot make a check pass.
        TARN_LUNBKP_TASK task{};
        ASSERT_EQ(get(c.task, &task), 0);
        EXPECT_STREQ(task.szBkpServer, c.server);
        EXPECT_STREQ(task.szBkpIp, c.ip);
    }
    // The lock is free again: an exclusive one is granted at once.
    ASSERT_EQ(TLIBCFileLock(TLIBC_LOCK_LUNBKPTASK | TLIBC_LOCK_EX | TLIBC_LOCK_NB, 1), 0);
    EXPECT_EQ(TLIBCFileUnlock(TLIBC_LOCK_LUNBKPTASK), 0);
}

// A missing section, a bkp_ip of exactly TARN_LUNBKP_IP_MAX characters (already too long), a
// missing file and a null task name each fail with -1 and their own error code.
TEST_F(LunBkpTask, MissingJobFileOrOversizedValueFails) {
    TARN_LUNBKP_TASK task{};
    EXPECT_EQ(get("nosuch", &task), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_SECTION_NOT_FOUND);
    tarntest::write_file(conf_, "[long]\n\tbkp_ip=" + std::string(TARN_LUNBKP_IP_MAX, '1') + "\n");
    EXPECT_EQ(get("long", &task), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BUFFER_SMALL);
    EXPECT_EQ(tarnsdk::lunbkp_task_get_at(dir_.file("none").c_str(), "local", &task), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_OPEN);
    EXPECT_EQ(get(nullptr, &task), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

} // namespace
