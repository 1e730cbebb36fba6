#include "child_process.h"

#include "modem_appliance.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tarnwireless_test {

namespace {

std::vector<char *> Argv(const std::vector<std::string> &argv) {
    std::vector<char *> pointers;
    for (const std::string &arg : argv) {
        pointers.push_back(const_cast<char *>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string> &argv) {
    std::vector<char *> pointers = Argv(argv);
    pid_ = fork();
    if (pid_ == 0) {
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    if (pid_ < 0) {
        throw std::runtime_error("cannot fork");
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

PrivateBus::PrivateBus() {
    static int counter = 0;
    socket_ = "/tmp/bus-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    address_ = "unix:path=" + socket_;
    daemon_ = new ChildProcess(
        {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_});
    for (int wait = 0; wait < 500 && !std::filesystem::exists(socket_); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus() {
    delete daemon_;
    std::filesystem::remove(socket_);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

CommandResult RunCommand(const std::vector<std::string> &argv) {
    CommandResult result{-1, ""};
    result.status = tarnsim::RunProgram(argv, &result.out);
    return result;
}

std::string BuildProgram(const std::string &name) {
    const char *dir = std::getenv("TARN_BUILD_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/bin/" + name;
}

} // namespace tarnwireless_test
