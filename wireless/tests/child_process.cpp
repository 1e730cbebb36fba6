/*
 * Starts the child programs of the tests with fork and execv. ChildProcess keeps one running until
 * its destructor sends SIGTERM and reaps it; PrivateBus runs a dbus-daemon through a ChildProcess
 * and points this process's session bus address at it; RunCommand runs a short command to its end
 * and returns its exit status with standard output and error merged. execv does no PATH search, so
 * each program is named by its full path, and BuildProgram makes such paths for this build's
 * programs.
 */
#include "child_process.h"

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

// The pointers refer into the given strings, so those must outlive every use; the final null ends
// the list as execv needs.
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
    // Built before fork, so the child only calls execv and _exit.
    std::vector<char *> pointers = Argv(argv);
    pid_ = fork();
    if (pid_ == 0) {
        execv(pointers[0], pointers.data());
        // 127 when exec fails; _exit keeps the child from running the parent's exit handlers.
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
        // Blocks until the child has ended, so no zombie is left behind.
        waitpid(pid_, &status, 0);
    }
}

PrivateBus::PrivateBus() {
    static int counter = 0;
    // Unique per process and per bus, e.g. the second bus of process 4321 is "/tmp/bus-4321-2".
    socket_ = "/tmp/bus-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    address_ = "unix:path=" + socket_;
    daemon_ = new ChildProcess(
        {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_});
    // Up to 500 rounds of 10 ms, about 5 seconds, for the daemon to create its socket; the
    // constructor returns either way.
    for (int wait = 0; wait < 500 && !std::filesystem::exists(socket_); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Overwrites any earlier value; every child forked afterwards inherits it.
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus() {
    delete daemon_;
    std::filesystem::remove(socket_);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

CommandResult RunCommand(const std::vector<std::string> &argv) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    std::vector<char *> pointers = Argv(argv);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    // The parent's write end must be closed, otherwise read would never see end of file.
    close(pipeFds[1]);
    CommandResult result{-1, ""};
    char buffer[4096];
    // Reads until end of file, which comes once every holder of the write end has closed it.
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        result.out.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Killed by a signal gives 128 plus its number, e.g. 137 for SIGKILL; a failed exec gives 127.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string BuildProgram(const std::string &name) {
    const char *dir = std::getenv("TARN_BUILD_DIR");
    // Without TARN_BUILD_DIR the path is relative to the current directory, e.g.
    // "./bin/usbmodemctl".
    return std::string(dir != nullptr ? dir : ".") + "/bin/" + name;
}

} // namespace tarnwireless_test
