/*
 * Prepares, once per test program, what the modem tests need: a gtest global environment, run as
 * root only, enters the modem appliance namespaces, binds "/dev/log" as a datagram socket and
 * starts a detached thread that appends each record with a newline to a shared buffer under a
 * mutex. InPrivateAppliance reports whether that setup finished, TakeSyslog hands a test the
 * records since the previous call, and WriteFile and ReadFile are the file helpers the tests
 * share.
 */
#include "private_appliance.h"

#include "modem_appliance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tarnwireless_test {

namespace {

// Set only at the very end of SetUp, so a skip or failed step leaves it false and every ModemTest
// skips.
bool gReady = false;
int gLogSocket = -1;
std::mutex gLogMutex;
std::string gLog;

/* Collects the log records as they come, so that a writer never blocks on a full socket. */
void collect_log() {
    char record[8192];
    // Each datagram is one record; the loop ends only when recv fails, and the thread otherwise
    // lives as long as the process.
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

class PrivateAppliance : public ::testing::Environment {
  public:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root: the library works on fixed appliance paths";
        }
        ASSERT_NO_THROW(tarnsim::EnterModemAppliance());
        ASSERT_NO_FATAL_FAILURE(listen_dev_log());
        gReady = true;
    }
};

// Registered during static initialisation; gtest takes ownership of the environment and runs its
// SetUp before any test.
[[maybe_unused]] ::testing::Environment *const gPrivateAppliance =
    ::testing::AddGlobalTestEnvironment(new PrivateAppliance);

} // namespace

bool InPrivateAppliance() {
    return gReady;
}

std::string TakeSyslog() {
    // A marker record sent after everything the test caused: the socket keeps records in the
    // order they were sent, so once the collector has stored the marker it has all before it.
    static unsigned int markers = 0;
    const std::string marker = "tarnwireless-test-marker-" + std::to_string(++markers) + "\n";
    const int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    const bool sent =
        sender >= 0 && sendto(sender, marker.data(), marker.size() - 1, 0,
                              reinterpret_cast<struct sockaddr *>(&address), sizeof address) >= 0;
    if (sender >= 0) {
        close(sender);
    }
    // Up to 5000 rounds of 2 ms, about 10 seconds; if the marker was not sent or never arrives,
    // everything collected so far is handed out instead.
    for (int round = 0; sent && round < 5000; ++round) {
        {
            std::lock_guard lock(gLogMutex);
            const std::size_t at = gLog.find(marker);
            if (at != std::string::npos) {
                std::string before = gLog.substr(0, at);
                // Drops the marker too, so the next call starts right after it.
                gLog.erase(0, at + marker.size());
                return before;
            }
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
