// The connector uses the appliance's fixed socket and lock paths under /tmp. The whole test
// binary therefore runs in a private mount namespace with a fresh /tmp, so the host's files
// are never touched.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private_tmp.h"

namespace {

class PrivateTmp : public ::testing::Environment {
  public:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root: the connector uses fixed paths under /tmp";
        }
        ASSERT_EQ(unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        ASSERT_TRUE(tarnsim::MountPrivateTmp("size=16M,mode=1777"));
        ASSERT_EQ(mkdir("/tmp/lock", 0755), 0);
    }
};

[[maybe_unused]] ::testing::Environment *const gPrivateTmp =
    ::testing::AddGlobalTestEnvironment(new PrivateTmp);

} // namespace
