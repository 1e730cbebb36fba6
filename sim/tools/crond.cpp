/* crond: the appliance's cron daemon, built on the BusyBox crond of the emulated appliance.

   The appliance keeps its jobs in "/etc/crontab" with a user field ("m h dom mon dow user
   command"); BusyBox crond reads per-user tables without one. This daemon writes its pid to
   "/var/run/crond.pid", turns the root lines of "/etc/crontab" into the table
   "/var/spool/cron/crontabs/root" (replaced by a rename, which BusyBox notices), runs BusyBox
   crond in the foreground as its child, and on every HUP converts the table again and counts
   the signal in "/var/log/crond.hups". BusyBox writes its own pid to the same pid file when it
   starts; this daemon waits for that and then puts its own there, so that the HUP reaches it.
   BusyBox logs the jobs it starts to "/var/log/crond.log" and, like any cron daemon, runs jobs only
   for users of "/etc/passwd". TERM ends both. */
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *kSystemTable = "/etc/crontab";
constexpr const char *kTableDir = "/var/spool/cron/crontabs";
constexpr const char *kRootTable = "/var/spool/cron/crontabs/root";
constexpr const char *kPidFile = "/var/run/crond.pid";
constexpr const char *kHupLog = "/var/log/crond.hups";
constexpr const char *kCronLog = "/var/log/crond.log";

/* "m h dom mon dow root command" becomes "m h dom mon dow command"; lines of other users,
   comments and lines without seven fields are left out. */
std::string convert(std::istream &in) {
    std::string table;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string time[5];
        std::string user;
        for (std::string &field : time) {
            fields >> field;
        }
        fields >> user;
        std::string command;
        std::getline(fields >> std::ws, command);
        if (time[0].empty() || time[0][0] == '#' || user != "root" || command.empty()) {
            continue;
        }
        table += time[0] + " " + time[1] + " " + time[2] + " " + time[3] + " " + time[4] + " " +
                 command + "\n";
    }
    return table;
}

bool write_table() {
    std::ifstream in(kSystemTable);
    const std::string table = convert(in);
    const std::string temp = std::string(kTableDir) + "/.root.new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << table;
        if (!out.flush()) {
            return false;
        }
    }
    return std::rename(temp.c_str(), kRootTable) == 0;
}

void count_hup() {
    std::ofstream(kHupLog, std::ios::app) << "hup\n";
}

/* Waits (up to five seconds) until BusyBox has written its pid file. */
void wait_for_pid_file(pid_t busybox) {
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream in(kPidFile);
        pid_t written = 0;
        if (in >> written && written == busybox) {
            return;
        }
        usleep(10000);
    }
}

} // namespace

int main() {
    ::mkdir("/var/spool", 0755);
    ::mkdir("/var/spool/cron", 0755);
    ::mkdir(kTableDir, 0755);
    ::mkdir("/var/log", 0755);
    ::mkdir("/var/run", 0755);
    if (!write_table()) {
        std::perror("crond: cannot write the root table");
        return 1;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGCHLD);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    unlink(kPidFile); // only BusyBox's fresh pid file counts below
    const pid_t busybox = fork();
    if (busybox == 0) {
        sigprocmask(SIG_UNBLOCK, &signals, nullptr);
        execl("/bin/busybox", "crond", "-f", "-l", "5", "-L", kCronLog, "-c", kTableDir,
              static_cast<char *>(nullptr));
        _exit(127);
    }
    if (busybox < 0) {
        return 1;
    }
    wait_for_pid_file(busybox);
    std::ofstream(kPidFile) << getpid() << "\n";
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) {
            continue;
        }
        if (signal == SIGHUP) {
            write_table();
            count_hup();
        } else if (signal == SIGCHLD) {
            if (waitpid(busybox, nullptr, WNOHANG) == busybox) {
                break; // BusyBox crond ended
            }
        } else {
            kill(busybox, SIGTERM);
            waitpid(busybox, nullptr, 0);
            break;
        }
    }
    unlink(kPidFile);
    return 0;
}
