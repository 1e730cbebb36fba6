/* Helpers of the process execution tests: a child script that records what it sees, and
 * checks on the children and descriptors of the test process. */
#ifndef TARN_EXEC_TEST_SUPPORT_H
#define TARN_EXEC_TEST_SUPPORT_H

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "temp_dir.h"

namespace exectest {

/* A shell script that writes, next to the path given as its first argument: its arguments
 * (".args"), its environment as it was started (".env"), its working directory (".cwd"), the
 * targets of its standard streams (".fds"), its process id and session id (".pid", ".sid"),
 * and finally ".done". */
class ReportScript {
  public:
    explicit ReportScript(const tarntest::TempDir &dir) : dir_(dir), path_(dir.file("report.sh")) {
        tarntest::write_file(path_,
                             "out=\"$1\"\n"
                             "for arg in \"$@\"; do printf '%s\\n' \"$arg\"; done >\"$out.args\"\n"
                             "tr '\\000' '\\n' </proc/$$/environ >\"$out.env\"\n"
                             "pwd -P >\"$out.cwd\"\n"
                             "s0=$(readlink /proc/$$/fd/0)\n"
                             "s1=$(readlink /proc/$$/fd/1)\n"
                             "s2=$(readlink /proc/$$/fd/2)\n"
                             "printf '%s\\n' \"$s0\" \"$s1\" \"$s2\" >\"$out.fds\"\n"
                             "echo $$ >\"$out.pid\"\n"
                             "cut -d' ' -f6 /proc/$$/stat >\"$out.sid\"\n"
                             ": >\"$out.done\"\n");
    }
    const std::string &path() const { return path_; }
    /* The report prefix to pass as the script's first argument. */
    std::string out() const { return dir_.file("report"); }
    std::string read(const std::string &suffix) const {
        return tarntest::read_file(out() + suffix);
    }

  private:
    const tarntest::TempDir &dir_;
    std::string path_;
};

/* Waits (bounded) for a file that a detached child writes last. */
inline bool wait_for_file(const std::string &path) {
    for (int i = 0; i < 200; ++i) {
        if (std::filesystem::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

/* True when the test process has no child at all, ended or running. */
inline bool no_children_left() {
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

/* Number of descriptors the test process has open. */
inline int open_descriptor_count() {
    int count = 0;
    for ([[maybe_unused]] const auto &entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

/* The id of a process that has just ended and was reaped. */
inline pid_t ended_process_id() {
    pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
}

/* Keeps the test process's SIGCHLD action and puts it back afterwards. */
class SigchldRestorer {
  public:
    SigchldRestorer() { sigaction(SIGCHLD, nullptr, &saved_); }
    SigchldRestorer(const SigchldRestorer &) = delete;
    SigchldRestorer &operator=(const SigchldRestorer &) = delete;
    ~SigchldRestorer() { sigaction(SIGCHLD, &saved_, nullptr); }

  private:
    struct sigaction saved_ {};
};

inline struct sigaction current_sigchld() {
    struct sigaction action {};
    sigaction(SIGCHLD, nullptr, &action);
    return action;
}

inline void set_sigchld(void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(SIGCHLD, &action, nullptr);
}

} // namespace exectest

#endif
