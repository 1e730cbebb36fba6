/* Programs the bus tests start: a private dbus-daemon and the service host, ended by their own
 * process id when the test is done; and short commands whose output is read. */
#ifndef TARNWIRELESS_TEST_CHILD_PROCESS_H
#define TARNWIRELESS_TEST_CHILD_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarnwireless_test {

class ChildProcess {
  public:
    explicit ChildProcess(const std::vector<std::string> &argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

/* A dbus-daemon of its own on a unix socket named after this process; the session bus
 * address of this process points to it while the object lives. */
class PrivateBus {
  public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;
    const std::string &address() const { return address_; }

  private:
    std::string socket_;
    std::string address_;
    ChildProcess *daemon_ = nullptr;
};

struct CommandResult {
    int status;
    std::string out;
};
/* Runs a command (no shell) and collects its standard output and error. */
CommandResult RunCommand(const std::vector<std::string> &argv);

/* A program of this build, e.g. BuildProgram("usbmodemctl"). */
std::string BuildProgram(const std::string &name);

} // namespace tarnwireless_test

#endif
