/*
 * Test support for cases run inside the emulated appliance: file helpers over POSIX calls, task
 * builders over the scheduler's allocation and setter calls, and a fixture that rebuilds the
 * appliance's directories and files before each case. SetUp writes this process's pid as the cron
 * daemon's and counts its SIGHUPs, so a case reads through hups() how often the code under test
 * signalled the daemon.
 */
#include "cases_support.h"

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tarnschedsetter.h"

namespace cases {
namespace {

volatile sig_atomic_t gHups = 0;

void count_hup(int) {
    gHups = gHups + 1;
}

void remove_tree(const std::string &path) {
    // A path that cannot be opened as a directory is unlinked as a file; a missing path fails
    // quietly.
    if (DIR *dir = opendir(path.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // Skipping "." and ".." keeps the recursion from looping.
            if (name != "." && name != "..") {
                remove_tree(path + "/" + name);
            }
        }
        closedir(dir);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

} // namespace

std::string read_file(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string &path, const std::string &text, int mode) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // chmod sets the mode.
    std::ofstream(path, std::ios::trunc) << text;
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

bool exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

std::vector<std::string> entries_with_prefix(const std::string &dir, const std::string &prefix) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *entry = readdir(d)) {
            // rfind at position 0 is a starts-with test; names come unsorted in readdir order, and
            // a missing directory yields none.
            if (std::string(entry->d_name).rfind(prefix, 0) == 0) {
                names.push_back(entry->d_name);
            }
        }
        closedir(d);
    }
    return names;
}

Task new_task(const char *szName, const char *szCmd) {
    Task task(TARNSchedTaskAlloc());
    SchedTaskSetName(task.get(), szName);
    SchedTaskSetCmd(task.get(), szCmd);
    SchedTaskSetApp(task.get(), "TARN.Test");
    SchedTaskSetAppName(task.get(), "#test#");
    SchedTaskSetAction(task.get(), "#run#");
    return task;
}

Task stored(long id) {
    Task task(TARNSchedTaskAlloc());
    // A failed lookup frees the allocation and gives a null Task.
    return TARNSchedTaskGet(id, task.get()) == 0 ? std::move(task) : Task();
}

void ApplianceCase::SetUp() {
    for (const char *dir : {"/etc", "/usr", "/usr/tarn", "/usr/tarn/etc", "/usr/tarn/bin", "/var",
                            "/var/run", "/var/log", "/tmp", "/dev"}) {
        mkdir(dir, 0755);
    }
    for (const char *path : {TARN_SCHED_TASK_FILE, TARN_SCHED_TASK_WORK_FILE,
                             "/etc/power_sched.conf", "/var/log/plugin.log"}) {
        unlink(path);
    }
    remove_tree("/usr/tarn/plugins");
    write_file("/etc/crontab", "");
    write_file("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\n"
                              "nobody:x:65534:65534:nobody:/nonexistent:/bin/sh\n");
    write_file("/etc/group", "root:x:0:\nnogroup:x:65534:\n");
    write_file("/dev/tarn_bios", "");
    write_file("/dev/ttyS1", "");
    gHups = 0;
    // The handler is installed before the pid file names this process, so a HUP never meets the
    // default action, which ends the process.
    std::signal(SIGHUP, count_hup);
    write_file("/var/run/crond.pid", std::to_string(getpid()) + "\n");
}

int ApplianceCase::hups() {
    return gHups;
}

} // namespace cases
