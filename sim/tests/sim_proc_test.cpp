/* The appliance's /proc: its own files from seeds and options, the real kernel's per-process
   files through links. */
#include "sim_test_fixture.h"

#include <gmock/gmock.h>

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Files written under the root's /proc are seeds visible in the run; set_proc adds an option file,
// whose text 0 is printed without a newline.
TEST_F(SimTest, ProcHoldsSeededAndOptionFiles) {
    root.write("/proc/sys/kernel/tarn_dyn_module", "1\n");
    root.write("/proc/mtd", "dev:    size   erasesize  name\n");
    root.set_proc("sys/kernel/tarn_install_flag", "0");

    tarnsim::RunResult result = root.run(
        {"/bin/sh", "-c",
         "cat /proc/sys/kernel/tarn_dyn_module /proc/mtd /proc/sys/kernel/tarn_install_flag"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "1\ndev:    size   erasesize  name\n0");
    /* Option files exist only inside the run. */
    EXPECT_FALSE(root.exists("/proc/sys/kernel/tarn_install_flag"));
}

// These reads reach the real kernel's per-process files: the map's first line names /bin/busybox,
// and the shell's task directory is listed.
TEST_F(SimTest, ProcReachesTheRealProcessFiles) {
    tarnsim::RunResult result = root.run(
        {"/bin/sh", "-c",
         "head -n 1 /proc/self/maps; ls /proc/$$/task; grep -c ' /volume1 ' /proc/mounts"});
    EXPECT_THAT(result.out, HasSubstr("/bin/busybox\n"));
    EXPECT_THAT(result.out, HasSubstr("\n2\n"));
}

// A volume shows in /proc/mounts as a read-write tmpfs at its appliance path.
TEST_F(SimTest, ProcMountsListsTheVolumes) {
    root.add_volume("/volume1", "4M");
    tarnsim::RunResult result = root.run({"/bin/grep", " /volume1 ", "/proc/mounts"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, StartsWith("tmpfs /volume1 tmpfs rw,"));
}

// A seeded /proc/mounts is served whole instead of the real mount list.
TEST_F(SimTest, SeededMountsReplaceTheRealOnes) {
    root.write("/proc/mounts", "/dev/md0 / ext4 rw 0 0\n");
    EXPECT_EQ(root.run({"/bin/cat", "/proc/mounts"}).out, "/dev/md0 / ext4 rw 0 0\n");
}

} // namespace
