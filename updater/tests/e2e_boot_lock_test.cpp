/* The boot lock and the mount routines on the emulated appliance: real ext2 images on loop
 * devices, a real System V semaphore (each run has its own IPC namespace), the appliance
 * kernel's reference count file in its /proc. The fixture program boot_lock_probe performs the
 * routines step by step and prints one line per step. */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim_root.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;

const std::string kProbe = "/usr/bin/boot_lock_probe";
const std::string kInstallFlag = "sys/kernel/tarn_install_flag";
const std::string kDynModule = "sys/kernel/tarn_dyn_module";

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> messages_of(const tarnsim::RunResult &result) {
    std::vector<std::string> messages;
    for (const tarnsim::SyslogRecord &record : result.syslog) {
        messages.push_back(record.message);
    }
    return messages;
}

/* Position of the first line that starts with prefix; fails the test when there is none. */
size_t line_index(const std::vector<std::string> &lines, const std::string &prefix) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(prefix, 0) == 0) {
            return i;
        }
    }
    ADD_FAILURE() << "no line starting with '" << prefix << "'";
    return lines.size();
}

bool kernel_has_vfat() {
    std::ifstream filesystems("/proc/filesystems");
    for (std::string line; std::getline(filesystems, line);) {
        if (line.find("\tvfat") != std::string::npos) {
            return true;
        }
    }
    return false;
}

class BootLockE2E : public testing::Test {
  protected:
    void SetUp() override {
        tarnsim::require_root();
        if (IsSkipped()) {
            return;
        }
        root.install(tarnsim::build_dir() / "bin" / "boot_lock_probe", kProbe);
        bootImage = scratch() / "tarnboot2.img";
        tarnsim::SimRoot::make_ext2_image(bootImage, 2048);
    }

    std::filesystem::path scratch() const { return root.root().parent_path(); }

    /* A model that boots from its USB device, with the reference count file seeded. */
    void usb_boot_model(bool withInstallFlag = true) {
        root.set_proc(kDynModule, "1\n");
        if (withInstallFlag) {
            root.set_proc(kInstallFlag, "7");
        }
    }

    tarnsim::RunResult probe(const std::vector<std::string> &steps) const {
        std::vector<std::string> argv = {kProbe};
        argv.insert(argv.end(), steps.begin(), steps.end());
        tarnsim::RunResult result = root.run(argv);
        EXPECT_EQ(result.status, 0) << result.err;
        return result;
    }

    tarnsim::RunResult shell(const std::string &script) const {
        tarnsim::RunResult result = root.run({"/bin/sh", "-c", script});
        EXPECT_EQ(result.status, 0) << result.err;
        return result;
    }

    /* An outside mount tool that records its arguments, one a line, and fails with status 3. */
    void recording_mount_tool() const {
        root.write("/bin/mount", "#!/bin/sh\nprintf '%s\\n' \"$@\" > /tmp/mount.args\nexit 3\n",
                   0755);
    }

    tarnsim::SimRoot root;
    std::filesystem::path bootImage;
};

/* Open and close on both kinds of model: the reference count file is written only where the
 * model boots from its USB device, and a model that does not is never made to open it (the
 * file is absent there, so an attempt would log "failed to open"). */
struct ModelCase {
    const char *name;
    bool usbBoot;
    const char *flagAfterOpen;
    const char *flagAfterClose;
};
void PrintTo(const ModelCase &c, std::ostream *out) {
    *out << c.name;
}

class BootLockOpenClose : public BootLockE2E, public testing::WithParamInterface<ModelCase> {};

TEST_P(BootLockOpenClose, OpenMountsExt2AndTakesTheLockCloseUndoesBoth) {
    const ModelCase &model = GetParam();
    root.add_image("/dev/tarnboot2", bootImage);
    if (model.usbBoot) {
        usb_boot_model();
    } else {
        root.set_proc(kDynModule, "0\n");
    }
    const std::string flagPath = "/proc/" + kInstallFlag;

    tarnsim::RunResult result =
        probe({"open", "fs-info", "/tmp/bootmnt", "semval", "read", flagPath, "close", "fs-info",
               "/tmp/bootmnt", "semval", "read", flagPath});

    EXPECT_THAT(lines_of(result.out),
                ElementsAre("open 0",
                            MatchesRegex(R"(fs-info 0 \[/dev/tarnboot2\] \[ext2\] \[rw,.*\])"),
                            "semval 0", std::string("read ") + model.flagAfterOpen, "close 0",
                            "fs-info -1 [] [] []", "semval 1",
                            std::string("read ") + model.flagAfterClose));
    EXPECT_THAT(messages_of(result), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Models, BootLockOpenClose,
                         testing::Values(ModelCase{"UsbBoot", true, "[1]", "[0]"},
                                         ModelCase{"NotUsbBoot", false, "-", "-"}),
                         [](const testing::TestParamInfo<ModelCase> &param) {
                             return std::string(param.param.name);
                         });

TEST_F(BootLockE2E, VfatPartitionIsTriedSecond) {
    const std::filesystem::path vfatImage = scratch() / "vfat.img";
    ASSERT_EQ(std::system(("mkfs.vfat -C " + vfatImage.string() + " 4096 >/dev/null").c_str()), 0);
    root.add_image("/dev/tarnboot2", vfatImage);
    root.set_proc(kDynModule, "0\n");

    tarnsim::RunResult result = probe({"open", "fs-info", "/tmp/bootmnt", "close", "semval"});

    std::vector<std::string> out = lines_of(result.out);
    ASSERT_EQ(out.size(), 4u) << result.out;
    if (kernel_has_vfat()) {
        EXPECT_EQ(out[0], "open 0");
        EXPECT_THAT(out[1], HasSubstr("[/dev/tarnboot2] [vfat]"));
        EXPECT_THAT(messages_of(result), IsEmpty());
    } else {
        // ext2 turns a FAT image down as invalid (EINVAL); only the vfat attempt can answer
        // "no such file system type" (ENODEV, 19) on a kernel without vfat.
        EXPECT_EQ(out[0], "open -1");
        EXPECT_THAT(messages_of(result),
                    ElementsAre(MatchesRegex(R"(boot_lock\([0-9]+\): failed to mount boot device )"
                                             R"(/dev/tarnboot2 /tmp/bootmnt \(errno:19\))")));
    }
    EXPECT_EQ(out[3], "semval 1");
}

TEST_F(BootLockE2E, PartitionBusyElsewhereFailsQuietlyAndGivesTheLockBack) {
    root.add_image("/dev/tarnboot2", bootImage);
    usb_boot_model();
    // Mounted read-only elsewhere: a writable mount of the same device is refused with EBUSY.
    tarnsim::RunResult result =
        shell("mkdir -p /mnt/elsewhere && mount -t ext2 -o ro /dev/tarnboot2 /mnt/elsewhere && " +
              kProbe + " open fs-info /tmp/bootmnt semval read /proc/" + kInstallFlag);

    EXPECT_THAT(lines_of(result.out),
                ElementsAre("open -1", "fs-info -1 [] [] []", "semval 1", "read [0]"));
    EXPECT_THAT(messages_of(result), IsEmpty());
}

TEST_F(BootLockE2E, MountPointThatCannotBeMadeGivesTheLockBack) {
    root.add_image("/dev/tarnboot2", bootImage);
    usb_boot_model();
    // A read-only /tmp: creating the mount point fails with an error other than "exists".
    tarnsim::RunResult result =
        shell("mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp && " + kProbe +
              " open semval read /proc/" + kInstallFlag);

    EXPECT_THAT(lines_of(result.out), ElementsAre("open -1", "semval 1", "read [0]"));
    EXPECT_THAT(messages_of(result),
                ElementsAre(MatchesRegex(R"(boot_lock\([0-9]+\): failed to mkdir\.)")));
}

/* The kernel's reference count cannot be raised: the open still mounts, but gives the
 * semaphore back at once; the close must then neither give it back a second time (the value
 * would reach 2 and admit two writers) nor lower a count it never raised. */
TEST_F(BootLockE2E, CloseGivesBackOnlyWhatTheOpenTook) {
    root.add_image("/dev/tarnboot2", bootImage);
    usb_boot_model(/*withInstallFlag=*/false);

    tarnsim::RunResult result = probe({"open", "semval", "close", "semval"});

    EXPECT_THAT(lines_of(result.out), ElementsAre("open 0", "semval 1", "close 0", "semval 1"));
    EXPECT_THAT(messages_of(result),
                ElementsAre(MatchesRegex(
                    R"(boot_lock\([0-9]+\): failed to open /proc/sys/kernel/tarn_install_flag)")));
}

/* Two writers of the boot device: the second blocks on the semaphore until the first closes.
 * The first one only closes after it has seen the second one waiting. */
TEST_F(BootLockE2E, SecondOpenerWaitsUntilTheFirstCloses) {
    root.add_image("/dev/tarnboot2", bootImage);
    usb_boot_model();
    const std::string script =
        kProbe + " tag A open wait-waiters close >> /tmp/order &\n" +
        "for i in $(seq 600); do grep -q '^A open' /tmp/order 2>/dev/null && break; "
        "sleep 0.05; done\n" +
        kProbe + " tag B open read /proc/" + kInstallFlag + " close >> /tmp/order\n" +
        "wait\ncat /tmp/order\ncat /proc/" + kInstallFlag + "\n";

    tarnsim::RunResult result = shell(script);

    std::vector<std::string> out = lines_of(result.out);
    ASSERT_EQ(out.size(), 7u) << result.out;
    const size_t aOpen = line_index(out, "A open 0");
    const size_t aSawWaiter = line_index(out, "A wait-waiters seen");
    const size_t bOpen = line_index(out, "B open 0");
    EXPECT_LT(aOpen, aSawWaiter);
    EXPECT_LT(aSawWaiter, bOpen);
    EXPECT_LT(bOpen, line_index(out, "B read [1]"));
    EXPECT_LT(line_index(out, "B read [1]"), line_index(out, "B close 0"));
    EXPECT_LT(aSawWaiter, line_index(out, "A close 0"));
    EXPECT_EQ(out.back(), "0");
    EXPECT_THAT(messages_of(result), IsEmpty());
}

TEST_F(BootLockE2E, MountVolumeOfASourceAlreadyMountedThereOnlyLogs) {
    root.add_image("/dev/tarnboot2", bootImage);
    // A blank in the mount point: the mount table escapes it as "\040".
    tarnsim::RunResult result = shell(
        kProbe +
        " mount-volume /dev/tarnboot2 '/tmp/boot mnt' mount-volume /dev/tarnboot2 '/tmp/boot mnt'"
        " fs-info '/tmp/boot mnt'; grep -c '/tmp/boot\\\\040mnt' /proc/mounts");

    std::vector<std::string> out = lines_of(result.out);
    ASSERT_EQ(out.size(), 4u) << result.out;
    EXPECT_EQ(out[0], "mount-volume 0");
    EXPECT_EQ(out[1], "mount-volume 0");
    EXPECT_THAT(out[2], HasSubstr("fs-info 0 [/dev/tarnboot2] [ext2]"));
    EXPECT_EQ(out[3], "1"); // mounted once
    EXPECT_THAT(messages_of(result),
                ElementsAre(MatchesRegex(R"(mount_volume\.cpp:[0-9]+ Ubifs root \[/dev/tarnboot2\])"
                                         R"( is already mounted on \[/tmp/boot mnt\])")));
}

TEST_F(BootLockE2E, MountVolumeOverAnotherSourceMountsOnTop) {
    root.add_image("/dev/tarnboot2", bootImage);
    const std::filesystem::path otherImage = scratch() / "md0.img";
    tarnsim::SimRoot::make_ext2_image(otherImage, 1024);
    root.add_image("/dev/md0", otherImage);

    tarnsim::RunResult result = probe({"mount-volume", "/dev/md0", "/tmp/x", "mount-volume",
                                       "/dev/tarnboot2", "/tmp/x", "fs-info", "/tmp/x"});

    EXPECT_THAT(lines_of(result.out),
                ElementsAre("mount-volume 0", "mount-volume 0",
                            MatchesRegex(R"(fs-info 0 \[/dev/tarnboot2\] \[ext2\] .*)")));
    EXPECT_THAT(messages_of(result), IsEmpty());
}

TEST_F(BootLockE2E, MountRootMountsTheRaidDeviceOnTmpRootAndForceUnmountRemovesIt) {
    const std::filesystem::path rootImage = scratch() / "md0.img";
    tarnsim::SimRoot::make_ext2_image(rootImage, 1024);
    root.add_image("/dev/md0", rootImage);

    tarnsim::RunResult result =
        probe({"mount-root", "/dev/md0", "fs-info", "/tmpRoot", "mount-root", "/dev/md0",
               "force-unmount", "/tmpRoot", "fs-info", "/tmpRoot", "force-unmount", "/tmpRoot"});

    std::vector<std::string> out = lines_of(result.out);
    ASSERT_EQ(out.size(), 6u) << result.out;
    EXPECT_EQ(out[0], "mount-root 0");
    EXPECT_THAT(out[1], HasSubstr("fs-info 0 [/dev/md0] [ext2]"));
    EXPECT_EQ(out[2], "mount-root 0");
    EXPECT_EQ(out[3], "force-unmount 0");
    EXPECT_EQ(out[4], "fs-info -1 [] [] []");
    EXPECT_THAT(out[5], MatchesRegex("force-unmount [1-9][0-9]*")); // the tool's own failure
    EXPECT_THAT(messages_of(result),
                ElementsAre(MatchesRegex(
                    R"(mount_volume\.cpp:[0-9]+ already mounted\. dev=/dev/md0, path=/tmpRoot)")));
}

/* The mount tool gets each word as one argument (no shell, no empty word) and its exit status
 * comes back unchanged, with the caller's failure line. */
struct MountCommandCase {
    const char *name;
    std::vector<std::string> steps;
    std::string expectedArgs;
    std::string expectedLog;
};
void PrintTo(const MountCommandCase &c, std::ostream *out) {
    *out << c.name;
}

class MountCommand : public BootLockE2E, public testing::WithParamInterface<MountCommandCase> {};

TEST_P(MountCommand, PassesWordsAsTheyAreAndReturnsTheToolStatus) {
    const MountCommandCase &c = GetParam();
    recording_mount_tool();

    tarnsim::RunResult result = probe(c.steps);

    EXPECT_EQ(result.out, c.steps[0] + " 3\n");
    EXPECT_EQ(root.read("/tmp/mount.args"), c.expectedArgs);
    EXPECT_FALSE(root.exists("/tmp/pwned"));
    EXPECT_THAT(messages_of(result), ElementsAre(MatchesRegex(c.expectedLog)));
}

INSTANTIATE_TEST_SUITE_P(
    Callers, MountCommand,
    testing::Values(MountCommandCase{"Ubifs",
                                     {"mount-ubifs", "ubi0:patch;touch /tmp/pwned", "/tmp/bootmnt"},
                                     "-t\nubifs\nubi0:patch;touch /tmp/pwned\n/tmp/bootmnt\n",
                                     R"(mount_volume\.cpp:[0-9]+ Fail to mount ubifs volume )"
                                     R"(\[ubi0:patch;touch /tmp/pwned\] on \[/tmp/bootmnt\])"},
                    MountCommandCase{"PlainVolume",
                                     {"mount-volume", "/dev/sda4", "/tmp/bootmnt"},
                                     "/dev/sda4\n/tmp/bootmnt\n",
                                     R"(mount_volume\.cpp:[0-9]+ Fail to mount ubifs volume )"
                                     R"(\[/dev/sda4\] on \[/tmp/bootmnt\])"},
                    MountCommandCase{"Root",
                                     {"mount-root", "/dev/md0"},
                                     "/dev/md0\n/tmpRoot\n",
                                     R"(mount_volume\.cpp:[0-9]+ mount root partition failed\. )"
                                     R"(devPath=/dev/md0, path=/tmpRoot)"}),
    [](const testing::TestParamInfo<MountCommandCase> &param) {
        return std::string(param.param.name);
    });

TEST_F(BootLockE2E, MountPointThatCannotBeCreatedStopsBeforeTheMount) {
    recording_mount_tool();
    root.write("/etc/plainfile", "not a directory\n");

    tarnsim::RunResult result = probe({"mount-volume", "/dev/sda4", "/etc/plainfile/sub"});

    EXPECT_THAT(result.out, MatchesRegex("mount-volume [1-9][0-9]*\n"));
    EXPECT_FALSE(root.exists("/tmp/mount.args"));
    EXPECT_THAT(messages_of(result),
                ElementsAre(MatchesRegex(R"(mount_volume\.cpp:[0-9]+ Fail to make directory )"
                                         R"(\[/etc/plainfile/sub\])")));
}

} // namespace
