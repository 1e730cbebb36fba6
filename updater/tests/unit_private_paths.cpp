// Some routines under test write the appliance's fixed report files ("/tmp/update.message",
// "/var/log/tarnupdate.log"). As root, the whole unit test binary therefore runs in a private
// mount namespace with fresh tmpfs mounts on those directories, so the host's files are never
// touched. Without root the pure tests still run; those that write the fixed files skip.
#include "unit_private_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include "private_tmp.h"

namespace {

bool gPrivate = false;

bool holds_working_directory(const std::string &dir) {
    std::string cwd = std::filesystem::current_path().string();
    return cwd == dir || cwd.rfind(dir + "/", 0) == 0;
}

class PrivateAppliancePaths : public ::testing::Environment {
  public:
    void SetUp() override {
        if (geteuid() != 0) {
            return;
        }
        ASSERT_EQ(unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        ASSERT_TRUE(tarnsim::MountPrivateTmp("size=256M,mode=1777"));
        if (!holds_working_directory("/var/log")) {
            ASSERT_EQ(mount("tmpfs", "/var/log", "tmpfs", 0, "size=16M,mode=0755"), 0);
        }
        gPrivate = true;
    }
};

[[maybe_unused]] ::testing::Environment *const gPrivatePaths =
    ::testing::AddGlobalTestEnvironment(new PrivateAppliancePaths);

} // namespace

bool InPrivateAppliancePaths() {
    return gPrivate;
}
