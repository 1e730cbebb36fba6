#include "private_appliance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/sockios.h>
#include <mutex>
#include <sched.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tarnwireless_test {

namespace {

bool gReady = false;
int gLogSocket = -1;
std::mutex gLogMutex;
std::string gLog;

/* Collects the log records as they come, so that a writer never blocks on a full socket. */
void collect_log() {
    char record[8192];
    for (ssize_t got; (got = recv(gLogSocket, record, sizeof record, 0)) > 0;) {
        std::lock_guard lock(gLogMutex);
        gLog.append(record, static_cast<std::size_t>(got)).push_back('\n');
    }
}

void listen_dev_log() {
    gLogSocket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(gLogSocket, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    ASSERT_EQ(bind(gLogSocket, reinterpret_cast<struct sockaddr *>(&address), sizeof address), 0);
    std::thread(collect_log).detach();
}

bool holds_working_directory(const std::string &dir) {
    std::string cwd = std::filesystem::current_path().string();
    return cwd == dir || cwd.rfind(dir + "/", 0) == 0;
}

void overlay(const std::string &dir, const std::string &scratch) {
    std::filesystem::create_directories(scratch + "/upper");
    std::filesystem::create_directories(scratch + "/work");
    std::string options =
        "lowerdir=" + dir + ",upperdir=" + scratch + "/upper,workdir=" + scratch + "/work";
    ASSERT_EQ(mount("overlay", dir.c_str(), "overlay", 0, options.c_str()), 0) << dir;
}

/* A /dev of its own: the few host devices the programs need and a private devpts. */
void private_dev() {
    const std::string staging = "/tmp/.appliance-dev";
    std::filesystem::create_directories(staging);
    ASSERT_EQ(mount("tmpfs", staging.c_str(), "tmpfs", 0, "mode=755"), 0);
    for (const char *device : {"null", "zero", "urandom", "random"}) {
        std::string target = staging + "/" + device;
        int fd = open(target.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_EQ(mount(("/dev/" + std::string(device)).c_str(), target.c_str(), nullptr, MS_BIND,
                        nullptr),
                  0)
            << device;
    }
    std::filesystem::create_directories(staging + "/pts");
    ASSERT_EQ(mount("devpts", (staging + "/pts").c_str(), "devpts", 0,
                    "newinstance,ptmxmode=0666,mode=0620"),
              0);
    std::filesystem::create_symlink("pts/ptmx", staging + "/ptmx");
    ASSERT_EQ(mount(staging.c_str(), "/dev", nullptr, MS_MOVE, nullptr), 0);
}

class PrivateAppliance : public ::testing::Environment {
  public:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root: the library works on fixed appliance paths";
        }
        ASSERT_EQ(unshare(CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWNET), 0);
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        ASSERT_FALSE(holds_working_directory("/tmp")) << "run the tests outside /tmp";
        ASSERT_EQ(mount("tmpfs", "/tmp", "tmpfs", 0, "size=256M,mode=1777"), 0);
        for (const char *dir : {"/etc", "/usr", "/var", "/run"}) {
            ASSERT_NO_FATAL_FAILURE(overlay(dir, std::string("/tmp/.overlay") + dir));
        }
        ASSERT_NO_FATAL_FAILURE(private_dev());
        ASSERT_NO_FATAL_FAILURE(listen_dev_log());
        ASSERT_EQ(system("ip link set lo up"), 0);
        gReady = true;
    }
};

[[maybe_unused]] ::testing::Environment *const gPrivateAppliance =
    ::testing::AddGlobalTestEnvironment(new PrivateAppliance);

} // namespace

bool InPrivateAppliance() {
    return gReady;
}

std::string TakeSyslog() {
    // Records sent before this call are queued on the socket: let the collector take them.
    for (int round = 0; round < 50; ++round) {
        int queued = 0;
        if (ioctl(gLogSocket, SIOCINQ, &queued) != 0 || queued == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard lock(gLogMutex);
    return std::exchange(gLog, std::string());
}

void WriteFile(const std::string &path, const std::string &contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace tarnwireless_test
