// The dialer of the emulated appliance, installed as "/usr/tarn/bin/wvdial". It records its
// arguments, talks to the modem on "Modem=", and brings up "ppp100" as one end of a veth pair
// whose other end lies in the far network namespace named in "/tmp/fake_wvdial.farns". Unless
// the peer options hold "nodefaultroute" the link becomes the default route. It reports like
// the real dialer on standard error and takes the link down on SIGTERM.
//
// "/tmp/fake_wvdial.mode" changes its behaviour: "fail" ends at once with status 1, "silent"
// keeps running without ever reporting a link.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr const char *kLink = "ppp100";
constexpr const char *kFarEnd = "far0";
constexpr const char *kLocal = "10.64.64.2";
constexpr const char *kRemote = "10.64.64.1";

volatile sig_atomic_t gStop = 0;

void OnTerm(int) {
    gStop = 1;
}

std::string ReadText(const char *path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    std::string value = text.str();
    return value.substr(0, value.find('\n'));
}

int Ip(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/sbin/ip");
    std::vector<char *> argv;
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Value(const std::vector<std::string> &args, const std::string &key) {
    for (const std::string &arg : args) {
        if (arg.compare(0, key.size() + 1, key + "=") == 0) {
            return arg.substr(key.size() + 1);
        }
    }
    return "";
}

/* Sends the dial-up dialogue to the modem and discards its answers. */
void Dial(const std::string &modem, const std::vector<std::string> &commands) {
    int fd = open(modem.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct termios mode {};
    if (tcgetattr(fd, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(fd, TCSANOW, &mode);
    }
    for (const std::string &command : commands) {
        std::string line = command + "\r";
        if (write(fd, line.data(), line.size()) < 0) {
            break;
        }
        usleep(100000);
        tcflush(fd, TCIFLUSH);
    }
    close(fd);
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv, argv + argc);
    {
        std::ofstream record("/tmp/fake_wvdial.args", std::ios::app);
        for (const std::string &arg : args) {
            record << arg << '\n';
        }
        record << "--\n";
    }
    std::string mode = ReadText("/tmp/fake_wvdial.mode");
    if (mode == "fail") {
        std::fprintf(stderr, "--> Cannot get information for serial port.\n");
        return 1;
    }
    std::signal(SIGTERM, OnTerm);
    sigset_t term;
    sigset_t waiting;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &waiting);
    sigdelset(&waiting, SIGTERM);
    Dial(Value(args, "Modem"),
         {Value(args, "Init1"), Value(args, "Init2"), "ATD" + Value(args, "Phone")});
    bool linked = false;
    if (mode != "silent") {
        std::string far = ReadText("/tmp/fake_wvdial.farns");
        linked =
            Ip({"link", "add", kLink, "type", "veth", "peer", "name", kFarEnd, "netns", far}) ==
                0 &&
            Ip({"addr", "add", kLocal, "peer", std::string(kRemote) + "/32", "dev", kLink}) == 0 &&
            Ip({"link", "set", kLink, "up"}) == 0 &&
            Ip({"-n", far, "addr", "add", kRemote, "peer", std::string(kLocal) + "/32", "dev",
                kFarEnd}) == 0 &&
            Ip({"-n", far, "link", "set", kFarEnd, "up"}) == 0;
        std::ifstream options("/etc/ppp/peers/wvdial");
        bool noDefault = false;
        for (std::string line; std::getline(options, line);) {
            noDefault = noDefault || line == "nodefaultroute";
        }
        if (linked && !noDefault) {
            linked = Ip({"route", "replace", "default", "dev", kLink}) == 0;
        }
        if (linked) {
            std::fprintf(stderr,
                         "--> Using interface %s\n--> local  IP address %s\n"
                         "--> remote IP address %s\n--> primary   DNS address %s\n"
                         "--> secondary DNS address %s\n",
                         kLink, kLocal, kRemote, kRemote, kRemote);
        } else {
            std::fprintf(stderr, "--> Disconnecting: the link could not be set up\n");
        }
    }
    while (!gStop) {
        sigsuspend(&waiting);
    }
    std::fprintf(stderr, "--> Disconnecting at the request of a signal\n");
    if (linked) {
        Ip({"link", "del", kLink});
    }
    return 0;
}
