/* Helpers of the settings file tests: child processes (for process-wide state such as the lock
 * table, caches and resource limits), an appliance root that children chroot into (for the
 * fixed paths under /etc, /etc.defaults and /tmp), and observers that need no product hooks. */
#ifndef TARN_FILE_TEST_SUPPORT_H
#define TARN_FILE_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "temp_dir.h"

namespace filetest {

/* Runs body in a forked child and hands back the text it returned; "<child died ...>" when
 * it did not return normally. With a root directory the child chroots into it first. */
class Child {
  public:
    explicit Child(std::function<std::string()> body, const std::string &root = "");
    ~Child();
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    /* Waits for the child and returns its text. */
    std::string result();

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string result_;
    bool finished_ = false;
};

inline std::string run_in_child(std::function<std::string()> body, const std::string &root = "") {
    return Child(std::move(body), root).result();
}

/* One-way signal between processes, made before fork(). */
class Gate {
  public:
    Gate();
    ~Gate();
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;
    void open();
    /* Blocks until open() was called on the other side. */
    void wait();

  private:
    int fds_[2];
};

/* A directory tree that stands for the appliance's root: children chroot into it. Only
 * available to root. */
class ApplianceRoot {
  public:
    ApplianceRoot();
    static bool available();
    /* Host path of a path inside the root, e.g. "/etc/tarninfo.conf". */
    std::string host(const std::string &inside) const;
    void write(const std::string &inside, const std::string &contents) const;
    std::string read(const std::string &inside) const;
    /* Installs a static shell as /bin/sh; false when the machine has none. */
    bool install_shell() const;
    std::string run(std::function<std::string()> body) const {
        return run_in_child(body, dir_.path());
    }

  private:
    tarntest::TempDir dir_;
};

/* Records the files opened below a watched path (a file or a directory) with inotify. */
class OpenObserver {
  public:
    explicit OpenObserver(const std::string &path);
    ~OpenObserver();
    OpenObserver(const OpenObserver &) = delete;
    OpenObserver &operator=(const OpenObserver &) = delete;
    /* Names opened so far in order (empty names for a watched file), without waiting. */
    std::vector<std::string> opened();
    /* Waits until at least count opens were seen in total (gives up after a minute). */
    void wait_for(size_t count);

  private:
    void drain(int timeoutMs);
    int fd_ = -1;
    std::vector<std::string> opened_;
};

/* True when another holder keeps the file locked against an exclusive lock. */
bool locked_elsewhere(const std::string &path);
/* The names in a directory, sorted. */
std::vector<std::string> entries(const std::string &dir);
/* The code of the error record as "0x%04X". */
std::string error_code();
/* Drops root privileges to uid/gid 65534 in this (child) process; false when that fails. */
bool become_nobody();
/* Inode number of a path (0 when missing): a rewritten file gets a new one. */
ino_t inode_of(const std::string &path);

} // namespace filetest

#endif
