// The USB modem on the emulated appliance, for people and for measurements:
//   sim_modem_showcase demo  BINDIR   plug, unlock, status, connect, disconnect, refusals
//   sim_modem_showcase bench BINDIR   the modem page's status call over the bus against a bare
//                                     pty client doing the same AT exchanges with the same waits
// Runs as root in private namespaces (see modem_appliance.h); nothing on the host changes.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "fake_modem.h"
#include "modem_appliance.h"
#include "tarnwireless/dbus_client.h"
#include "unique_fd.h"

namespace {

using tarnsim::RunProgram;

/* A background program ended by its own process id. */
class Background {
  public:
    // The child builds its pointer array after fork, from its own copy of argv, so the strings
    // stay valid through execv.
    explicit Background(std::vector<std::string> argv) {
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char *> pointers;
            for (std::string &arg : argv) {
                pointers.push_back(arg.data());
            }
            pointers.push_back(nullptr);
            // Services talk to the showcase over the bus; their own lines (the host's readiness
            // line) are not part of what it shows.
            int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
            // Only standard output is silenced; standard error still reaches the terminal, and if
            // /dev/null cannot be opened the child keeps the caller's output.
            if (quiet >= 0) {
                dup2(quiet, STDOUT_FILENO);
            }
            execv(pointers[0], pointers.data());
            // Reached only when execv fails, with the same 127 that RunProgram's child uses.
            _exit(127);
        }
    }
    // A fork failure leaves pid_ negative, so nothing is signalled. The wait blocks until the
    // program ends, so a program that ignores SIGTERM keeps the destructor waiting.
    ~Background() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Background(const Background &) = delete;
    Background &operator=(const Background &) = delete;

  private:
    pid_t pid_ = -1;
};

void Heading(const std::string &text) {
    std::cout << "\n\033[1m== " << text << "\033[0m\n";
}

// Spells out CR and LF so modem traffic shows on one line; for example, "AT\r\n" prints as AT\r\n
// with literal backslashes.
std::string Printable(const std::string &bytes) {
    std::string text;
    for (char c : bytes) {
        text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return text;
}

// Prints the command like a shell prompt, then its collected output unchanged, then the status on
// the line after the output's last character.
void Show(const std::vector<std::string> &argv) {
    std::string out;
    int status = RunProgram(argv, &out);
    std::cout << "$";
    for (const std::string &arg : argv) {
        std::cout << " " << Printable(arg);
    }
    std::cout << "\n" << out << "exit status: " << status << std::endl;
}

/* The appliance with a modem plugged in, its service on a private bus and the dial networks. */
class ModemAppliance {
  public:
    // The order matters. The namespaces come first, so the dial networks, dialer, modem nodes,
    // information file and bus socket all land in the private paths. The host starts only after
    // the daemon and the bus address exist.
    explicit ModemAppliance(const std::string &bin) {
        tarnsim::EnterModemAppliance();
        networks_ = std::make_unique<tarnsim::DialNetworks>();
        tarnsim::InstallDialer(bin + "/sim_fake_wvdial");
        tarnsim::ModemScript script;
        script.vendor = tarnsim::ModemVendor::Huawei;
        fake_ = std::make_unique<tarnsim::FakeModem>(
            script, std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1"});
        // The information file for modem 100, which the wait below expects the service to list as
        // usbmodem100.
        std::ofstream("/tmp/usbmodem.info100")
            << "USB_ID_VENDOR=\"12d1\"\nCONNECTNODE=\"0\"\nDEVICENODE=\"0,1\"\n";
        // The socket path carries the process id and lies under the private /tmp.
        std::string address = "unix:path=/tmp/bus-" + std::to_string(getpid());
        daemon_ = std::make_unique<Background>(
            std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--address=" + address});
        // Set before the host is started, so the host inherits the address, and so do the
        // session-bus clients made in this process.
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // A fixed pause for the daemon to open its socket; nothing checks that it is listening.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        host_ = std::make_unique<Background>(std::vector<std::string>{bin + "/sim_usbmodem_host"});
        std::string list;
        // Polls up to 300 times at 100 ms, about 30 s. A new client is made each round, so one
        // made before the service came up is not reused. The list must equal exactly usbmodem100
        // and a newline.
        for (int wait = 0; wait < 300 && list != "usbmodem100\n"; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            tarnwireless::dbus::USBModemClient client;
            list.clear();
            if (client.IsServerReady()) {
                client.GetUSBModemList(list);
            }
        }
        if (list != "usbmodem100\n") {
            throw std::runtime_error("the modem service did not list the modem");
        }
    }
    // Stops the host before the bus daemon. The remaining members then go in reverse of
    // declaration: the fake modem first, the dial networks last.
    ~ModemAppliance() {
        host_.reset();
        daemon_.reset();
    }
    tarnsim::FakeModem &fake() { return *fake_; }

  private:
    std::unique_ptr<tarnsim::DialNetworks> networks_;
    std::unique_ptr<tarnsim::FakeModem> fake_;
    std::unique_ptr<Background> daemon_;
    std::unique_ptr<Background> host_;
};

int Demo(const std::string &bin) {
    ModemAppliance appliance(bin);
    const std::string ctl = bin + "/usbmodemctl";
    const std::string ip = "/usr/sbin/ip";
    const std::string ping = "/usr/bin/ping";
    Heading("a modem plugged in: /tmp/usbmodem.info100 (Huawei command set, SIM asks for its PIN)");
    Show({"/usr/bin/cat", "/tmp/usbmodem.info100"});
    Show({ctl, "list"});
    Heading("an injected PIN is refused before a byte is sent");
    // Cleared so the transcript printed next holds only the bytes of this one unlock call.
    appliance.fake().clear_transcript();
    // The PIN argument embeds CR LF and a second AT command, and the transcript shows what of it
    // reached the modem.
    Show({ctl, "unlock", "usbmodem100", "1234\r\nAT+CFUN=0"});
    std::cout << "bytes the modem received: \"" << Printable(appliance.fake().transcript())
              << "\"\n";
    Heading("PIN unlocked");
    Show({ctl, "unlock", "usbmodem100", "1234"});
    Heading("status: signal and operator");
    Show({ctl, "status", "usbmodem100"});
    Heading("the profile asks for the default route");
    Show({ctl, "profile", "usbmodem100", "default_gw=true"});
    // A fixed 500 ms pause before reading the profile back.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Show({ctl, "profile", "usbmodem100"});
    Heading("route table before connecting");
    Show({ip, "route"});
    Show({ping, "-c1", "-W1", "-n", "-q", tarnsim::DialNetworks::kNearHost});
    Heading("connect");
    Show({ctl, "connect", "usbmodem100"});
    std::string status;
    // Polls status up to 100 times at 200 ms, about 20 s, until the output contains the quoted
    // word connected. On timeout it falls through to the status shown next.
    for (int wait = 0; wait < 100 && status.find("\"connected\"") == std::string::npos; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        status.clear();
        RunProgram({ctl, "status", "usbmodem100"}, &status);
    }
    Show({ctl, "status", "usbmodem100"});
    Heading("route table while connected: the far host answers through ppp100");
    Show({ip, "route"});
    Show({ping, "-c1", "-W1", "-n", "-q", tarnsim::DialNetworks::kFarHost});
    Heading("disconnect: the old default route is back, the near host answers");
    Show({ctl, "disconnect", "usbmodem100"});
    // A fixed 1.5 s pause before the route table is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Show({ip, "route"});
    Show({ping, "-c1", "-W1", "-n", "-q", tarnsim::DialNetworks::kNearHost});
    Heading("the dialer's arguments");
    Show({"/usr/bin/cat", "/tmp/fake_wvdial.args"});
    return 0;
}

/* One AT exchange with the library's waits: drain (5 CR, 100 ms windows), command, 1000 ms for
   the first bytes, 200 ms windows for the rest. */
void BareExchange(int fd, const std::string &command) {
    char buffer[1024];
    struct pollfd in {
        fd, POLLIN, 0
    };
    // Starts with five CRs, then reads until 100 ms pass with nothing to read, throwing away
    // whatever was waiting. Any short write ends the exchange early, and that shortened time is
    // what gets measured.
    if (write(fd, "\r\r\r\r\r", 5) != 5) {
        return;
    }
    while (poll(&in, 1, 100) > 0 && read(fd, buffer, sizeof buffer) > 0) {
    }
    std::string line = command + "\r";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return;
    }
    // With no reply within 1000 ms the exchange ends. Otherwise it keeps reading until a 200 ms
    // window passes in silence.
    if (poll(&in, 1, 1000) <= 0 || read(fd, buffer, sizeof buffer) <= 0) {
        return;
    }
    while (poll(&in, 1, 200) > 0 && read(fd, buffer, sizeof buffer) > 0) {
    }
}

int Bench(const std::string &bin) {
    constexpr int kRounds = 3;
    ModemAppliance appliance(bin);
    // Unlocks the SIM and makes one status call before timing, so the timed rounds start from an
    // unlocked modem and leave out that first call.
    tarnwireless::dbus::USBModemClient unlock;
    unlock.UnlockSIM("usbmodem100", "1234");
    std::string text;
    tarnwireless::dbus::USBModemClient().GetUSBModem("usbmodem100", text);

    // Cleared so the transcript holds only the timed rounds' bytes, which become the bare client's
    // command list.
    appliance.fake().clear_transcript();
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
        tarnwireless::dbus::USBModemClient client;
        client.GetUSBModem("usbmodem100", text);
    }
    double service =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::vector<std::string> commands;
    std::istringstream received(appliance.fake().transcript());
    // Splits on CR and drops empty pieces, so leading CRs leave nothing behind; for example,
    // "\r\r\r\r\rAT+CSQ\r" yields just AT+CSQ.
    for (std::string line; std::getline(received, line, '\r');) {
        if (!line.empty()) {
            commands.push_back(line);
        }
    }
    // Opens the second node given to the fake modem, in raw mode, so no line discipline echoes or
    // rewrites bytes during the replay.
    tarnsdk::UniqueFd port(open("/dev/ttyUSB1", O_RDWR | O_NOCTTY | O_CLOEXEC));
    struct termios mode {};
    tcgetattr(port.get(), &mode);
    cfmakeraw(&mode);
    tcsetattr(port.get(), TCSANOW, &mode);
    start = std::chrono::steady_clock::now();
    // One pass replays the commands of all kRounds calls, so both totals cover the same three
    // calls.
    for (const std::string &command : commands) {
        BareExchange(port.get(), command);
    }
    double bare = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Integer division: for example, 14 commands over 3 rounds prints 4.
    std::printf("modem page status over the bus: %.3f s per call (%zu AT exchanges per call)\n",
                service / kRounds, commands.size() / kRounds);
    std::printf("bare pty client, same exchanges and waits: %.3f s per call\n", bare / kRounds);
    // Service time over bare time; for example, 1.2 s against 1.0 s prints 1.200.
    std::printf("ratio: %.3f (aim: at most 1.1)\n", service / bare);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sim_modem_showcase demo|bench BINDIR\n");
        return 2;
    }
    std::string mode = argv[1];
    try {
        // Any mode other than demo or bench returns 2 without printing the usage line.
        return mode == "demo" ? Demo(argv[2]) : mode == "bench" ? Bench(argv[2]) : 2;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sim_modem_showcase: %s\n", error.what());
        return 1;
    }
}
