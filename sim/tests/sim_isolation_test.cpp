/* The appliance never reaches the host: refused roots, nothing left mounted, attached or
   running after a run, nothing of the caller's environment inside. */
#include "process_run.h"
#include "sim_test_fixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace {

using testing::HasSubstr;
using testing::IsEmpty;

// Path of the built tarnsim launcher, run directly rather than through the fixture.
std::string tarnsim_path() {
    return (tarnsim::build_dir() / "bin" / "tarnsim").string();
}

// Each candidate root must be refused with exit 125 and a tarnsim: message before the command
// runs; the command would create a marker beside the root, so its absence shows none ran.
TEST_F(SimTest, RefusesHostDirectoriesAndMissingRootsWithoutRunningTheCommand) {
    const std::filesystem::path marker = root.root().parent_path() / "ran";
    // A symlink to / inside the test area, like /etc/.., checks that refusal holds for paths that
    // only resolve to a host directory.
    std::filesystem::create_directory_symlink("/", root.root().parent_path() / "to-host-root");
    const std::string roots[] = {"/",
                                 "/usr",
                                 "/tmp",
                                 "/etc/..",
                                 "/usr/lib/x86_64-linux-gnu",
                                 (root.root().parent_path() / "to-host-root").string(),
                                 root.host("/missing").string()};
    for (const std::string &dir : roots) {
        tarnsim::ProcessResult result = tarnsim::run_process(
            {tarnsim_path(), "--root", dir, "--", "/bin/sh", "-c", "echo x > " + marker.string()});
        EXPECT_EQ(result.status, 125) << dir;
        EXPECT_THAT(result.err, HasSubstr("tarnsim: ")) << dir;
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Run as uid and gid 65534 with no groups, tarnsim exits 125 and leaves the root unpopulated, with
// no /bin created.
TEST_F(SimTest, RefusesToRunWithoutRootPrivileges) {
    tarnsim::ProcessResult result =
        tarnsim::run_process({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                              tarnsim_path(), "--root", root.root().string(), "--", "/bin/true"});
    EXPECT_EQ(result.status, 125);
    EXPECT_THAT(result.err, HasSubstr("must run as root"));
    EXPECT_FALSE(root.exists("/bin"));
}

// Sets up an image, a tmpfs volume and a read-only bind, then lets the command mount the image and
// exit without unmounting.
TEST_F(SimTest, LeavesNothingMountedOrAttached) {
    const std::filesystem::path image = root.root().parent_path() / "md0.img";
    tarnsim::SimRoot::make_ext2_image(image, 1024);
    root.add_image("/dev/md0", image);
    root.add_volume("/volume1", "1M");
    root.add_bind(root.root().parent_path(), "/srv/host", true);

    /* The command itself leaves a mount behind. */
    tarnsim::RunResult result = root.run({"/bin/mount", "-t", "ext2", "/dev/md0", "/mnt"});
    ASSERT_EQ(result.status, 0) << result.err;

    // After the run no mount remains under the root, and losetup finds no loop device still
    // attached to the image file.
    EXPECT_THAT(tarnsim::host_mounts_under(root.root()), IsEmpty());
    tarnsim::ProcessResult loops = tarnsim::run_process(
        {"/sbin/losetup", "--noheadings", "--output", "NAME", "--associated", image.string()});
    EXPECT_EQ(loops.status, 0) << loops.err;
    EXPECT_EQ(loops.out, "");
}

/* Host processes whose root directory is dir: those running inside the appliance. */
std::vector<std::string> processes_rooted_in(const std::filesystem::path &dir) {
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::error_code error;
        // Entries that are not processes, or whose root link cannot be read, set error and are
        // skipped.
        std::filesystem::path processRoot =
            std::filesystem::read_symlink(entry.path() / "root", error);
        if (!error && processRoot == dir) {
            found.push_back(entry.path().filename().string());
        }
    }
    return found;
}

// The shell backgrounds two sleeps and exits at once; once run returns, no host process may still
// have the root as its root directory. The root is canonicalized because the root link holds the
// resolved path.
TEST_F(SimTest, EndsProcessesTheCommandLeftRunning) {
    tarnsim::RunResult result = root.run({"/bin/sh", "-c", "sleep 1000 & sleep 1000 &"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(processes_rooted_in(std::filesystem::canonical(root.root())), IsEmpty());
}

// Each /proc/self/ns link reads as name:[id]; a different link inside than in the test process
// shows the run has its own mount, pid and ipc namespaces.
TEST_F(SimTest, RunsInNamespacesOfItsOwn) {
    for (const std::string ns : {"mnt", "pid", "ipc"}) {
        const std::string link = "/proc/self/ns/" + ns;
        tarnsim::RunResult result = root.run({"/bin/readlink", link});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.substr(0, ns.size() + 2), ns + ":[");
        EXPECT_NE(result.out, std::filesystem::read_symlink(link).string() + "\n");
    }
}

TEST_F(SimTest, CommandSeesOnlyTheApplianceEnvironmentAndWorkingDirectory) {
    // The run sees PATH, then the kernel library's LD_PRELOAD, then the given variables in order,
    // and nothing from the test's environment.
    tarnsim::RunResult env =
        root.run({"/usr/bin/env"}, {.cwd = "", .env = {"LANG=C", "TARN_MODEL=ds"}});
    /* Besides PATH, the emulated appliance kernel's library and what it needs. */
    std::string kernel =
        "LD_PRELOAD=" +
        std::filesystem::weakly_canonical(tarnsim::build_dir() / "lib" / "libtarnkernel.so")
            .string() +
        "\n";
#ifdef __SANITIZE_ADDRESS__
    // Address-sanitizer builds add this variable too.
    kernel += "ASAN_OPTIONS=verify_asan_link_order=0\n";
#endif
    EXPECT_EQ(env.out, "PATH=/usr/tarn/bin:/bin:/sbin:/usr/bin:/usr/sbin\n" + kernel +
                           "LANG=C\nTARN_MODEL=ds\n");

    // A given PATH replaces the default one; the kernel lines still follow.
    tarnsim::RunResult path = root.run({"/usr/bin/env"}, {.cwd = "", .env = {"PATH=/bin"}});
    EXPECT_EQ(path.out, "PATH=/bin\n" + kernel);

    // The cwd option becomes the command's working directory.
    tarnsim::RunResult cwd = root.run({"/bin/pwd"}, {.cwd = "/tmp/lock", .env = {}});
    EXPECT_EQ(cwd.out, "/tmp/lock\n");
}

TEST_F(SimTest, ReadOnlyBindIsReadableButNotWritable) {
    const std::filesystem::path shared = root.root().parent_path() / "shared";
    std::filesystem::create_directory(shared);
    std::ofstream(shared / "f") << "from host\n";
    root.add_bind(shared, "/srv/shared", true);

    tarnsim::RunResult result =
        root.run({"/bin/sh", "-c", "cat /srv/shared/f; echo x > /srv/shared/g"});
    EXPECT_EQ(result.out, "from host\n");
    // The write fails, and as the script's last command it sets the nonzero status; the host
    // directory gains no file.
    EXPECT_NE(result.status, 0);
    EXPECT_FALSE(std::filesystem::exists(shared / "g"));
}

} // namespace
