/*
 * Emulates a modem: the constructor opens one pseudo-terminal per link path, makes its near side
 * raw and links it, then starts a server thread. That thread polls every master and a stop pipe.
 * It appends received bytes to the transcript and splits them at CR into commands. handle_line
 * applies the script's vanish, delay, silent and canned-reply rules before answer runs the state
 * machine. One mutex guards the script, the transcript and the port descriptors, which the server
 * thread shares with callers of state, update and vanish. The destructor writes to the stop pipe,
 * joins the thread and removes the links.
 */
#include "fake_modem.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace tarnsim {

namespace {

// errno is read when the exception is built, so this must be called right after the failing call.
[[noreturn]] void fail(const std::string &what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

bool starts_with(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool matches_any(const std::set<std::string> &prefixes, const std::string &command) {
    for (const std::string &prefix : prefixes) {
        if (starts_with(command, prefix)) {
            return true;
        }
    }
    return false;
}

// Example: ok("+CSQ: 17,99") gives "\r\n+CSQ: 17,99\r\n\r\nOK\r\n"; with no info it gives
// "\r\nOK\r\n".
std::string ok(const std::string &info = {}) {
    return (info.empty() ? std::string() : "\r\n" + info + "\r\n") + "\r\nOK\r\n";
}

std::string error(const std::string &text = "ERROR") {
    return "\r\n" + text + "\r\n";
}

/* The arguments after "=", split at commas, quotes removed. */
std::vector<std::string> arguments(const std::string &command) {
    // Example: AT+CPIN="12345678","4321" gives {"12345678", "4321"}. Quotes are dropped wherever
    // they appear, and commas inside quotes still split. No '=' gives no arguments, and "AT+X="
    // gives one empty argument.
    std::vector<std::string> args;
    std::string::size_type eq = command.find('=');
    if (eq == std::string::npos) {
        return args;
    }
    std::string current;
    for (char c : command.substr(eq + 1)) {
        if (c == ',') {
            args.push_back(current);
            current.clear();
        } else if (c != '"') {
            current.push_back(c);
        }
    }
    args.push_back(current);
    return args;
}

// Puk, and any other value, reads "SIM PUK".
const char *sim_code(SimState sim) {
    switch (sim) {
    case SimState::Ready:
        return "READY";
    case SimState::Pin:
        return "SIM PIN";
    default:
        return "SIM PUK";
    }
}

} // namespace

void FakeModem::open_port(Port &port) {
    // grantpt and unlockpt must succeed before the near side can be opened by name.
    port.master.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!port.master || ::grantpt(port.master.get()) != 0 || ::unlockpt(port.master.get()) != 0) {
        fail("cannot open a pseudo-terminal");
    }
    char name[128] = {};
    if (::ptsname_r(port.master.get(), name, sizeof name) != 0) {
        fail("cannot name the pseudo-terminal");
    }
    port.device = name;
    port.nearSide.reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    struct termios mode {};
    if (!port.nearSide || ::tcgetattr(port.nearSide.get(), &mode) != 0) {
        fail("cannot open " + port.device);
    }
    ::cfmakeraw(&mode);
    if (::tcsetattr(port.nearSide.get(), TCSANOW, &mode) != 0) {
        fail("cannot set " + port.device + " raw");
    }
    ::unlink(port.link.c_str());
    if (::symlink(port.device.c_str(), port.link.c_str()) != 0) {
        fail("cannot link " + port.link);
    }
}

FakeModem::FakeModem(const ModemScript &script, const std::vector<std::string> &linkPaths)
    : script_(script), ports_(linkPaths.size()) {
    for (std::size_t i = 0; i < linkPaths.size(); ++i) {
        ports_[i].link = linkPaths[i];
        open_port(ports_[i]);
    }
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) != 0) {
        fail("cannot make a pipe");
    }
    stopRead_.reset(stop[0]);
    stopWrite_.reset(stop[1]);
    // The thread starts last, after every member it reads has been set.
    server_ = std::thread([this] { serve(); });
}

FakeModem::~FakeModem() {
    if (::write(stopWrite_.get(), "x", 1) < 0) {
        // The thread then ends at its next poll time-out.
    }
    // Joined before the links are removed, so the server thread no longer touches the ports.
    server_.join();
    for (const Port &port : ports_) {
        ::unlink(port.link.c_str());
    }
}

std::string FakeModem::transcript() const {
    std::lock_guard lock(mutex_);
    return transcript_;
}

void FakeModem::clear_transcript() {
    std::lock_guard lock(mutex_);
    transcript_.clear();
}

ModemScript FakeModem::state() const {
    std::lock_guard lock(mutex_);
    return script_;
}

void FakeModem::update(const std::function<void(ModemScript &)> &change) {
    std::lock_guard lock(mutex_);
    change(script_);
}

// Closing both sides gives the program under test a hang-up; on later passes, serve skips ports
// whose descriptor is negative.
void FakeModem::vanish() {
    std::lock_guard lock(mutex_);
    for (Port &port : ports_) {
        port.master.reset();
        port.nearSide.reset();
        ::unlink(port.link.c_str());
    }
}

void FakeModem::serve() {
    char buffer[4096];
    for (;;) {
        // Rebuilt on every pass under the mutex, because vanish may close descriptors in between.
        // Slot 0 is always the stop pipe, and port i sits at i + 1.
        std::vector<struct pollfd> fds{{stopRead_.get(), POLLIN, 0}};
        {
            std::lock_guard lock(mutex_);
            for (const Port &port : ports_) {
                fds.push_back({port.master.get(), POLLIN, 0});
            }
        }
        // Waits at most 1000 ms. An interrupted poll goes round again; any other poll error ends
        // the thread.
        if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) {
            return;
        }
        if (fds[0].revents != 0) {
            return;
        }
        for (std::size_t i = 0; i < ports_.size(); ++i) {
            Port &port = ports_[i];
            if (fds[i + 1].fd < 0 || (fds[i + 1].revents & POLLIN) == 0) {
                continue;
            }
            ssize_t got = ::read(fds[i + 1].fd, buffer, sizeof buffer);
            if (got <= 0) {
                continue;
            }
            std::string bytes(buffer, static_cast<std::size_t>(got));
            {
                std::lock_guard lock(mutex_);
                transcript_ += bytes;
            }
            // pending carries a partial command across reads. Example: "AT\rAT+C" handles "AT" and
            // keeps "AT+C" until its CR arrives. LF does not end a command.
            port.pending += bytes;
            for (std::string::size_type cr = port.pending.find('\r'); cr != std::string::npos;
                 cr = port.pending.find('\r')) {
                std::string line = port.pending.substr(0, cr);
                port.pending.erase(0, cr + 1);
                handle_line(port, line);
            }
        }
    }
}

void FakeModem::send(Port &port, const std::string &bytes) {
    std::lock_guard lock(mutex_);
    std::size_t done = 0;
    // Holds the mutex so vanish cannot close the master mid-write; the first failed or zero-byte
    // write drops the rest of the answer.
    while (port.master && done < bytes.size()) {
        ssize_t written = ::write(port.master.get(), bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

void FakeModem::handle_line(Port &port, const std::string &raw) {
    std::string command = raw;
    // Strips leading LFs and spaces, so the LF of a CR LF ending becomes part of the next command
    // and is removed here; trailing spaces stay.
    command.erase(0, command.find_first_not_of("\n "));
    if (command.empty()) {
        return;
    }
    // The rules come from a copy, so the sleep below does not hold the mutex. A change made during
    // the sleep affects the answer but not these rules.
    ModemScript now = state();
    if (matches_any(now.vanishOn, command)) {
        vanish();
        return;
    }
    // Every matching prefix adds its wait, so overlapping prefixes add up.
    for (const auto &[prefix, ms] : now.delayMs) {
        if (starts_with(command, prefix)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    }
    // Silent commands are still recorded in the transcript and still delayed.
    if (matches_any(now.silent, command)) {
        return;
    }
    std::string reply;
    {
        std::lock_guard lock(mutex_);
        // Canned replies match the whole command, take precedence over the state machine and
        // change no state.
        auto canned = script_.replies.find(command);
        reply = canned != script_.replies.end() ? canned->second : answer(command);
    }
    // echo comes from the copy taken before answer ran, so "ATE0" itself is still echoed under the
    // old setting.
    send(port, (now.echo ? command + "\r" : std::string()) + reply);
}

/* Called with the mutex held: the state machine of one command. */
std::string FakeModem::answer(const std::string &command) {
    ModemScript &s = script_;
    // Taken once, before this command changes the SIM state.
    const bool ready = s.sim == SimState::Ready;
    std::vector<std::string> args = arguments(command);
    if (command == "AT" || command == "ATZ" || command == "ATE0" || command == "ATE1") {
        // ATE0 clears echo, ATE1 sets it, and AT and ATZ keep it.
        s.echo = command != "ATE0" && (command == "ATE1" || s.echo);
        return ok();
    }
    if (command == "AT+CPIN?") {
        return ok(std::string("+CPIN: ") + sim_code(s.sim));
    }
    if (starts_with(command, "AT+CPIN=")) {
        // Example: with 3 attempts, three wrong PINs count down to 2, 1 and 0, and the third moves
        // the SIM to Puk.
        if (s.sim == SimState::Pin && args.size() == 1) {
            if (args[0] == s.pin) {
                s.sim = SimState::Ready;
                s.pinAttempts = 3;
                return ok();
            }
            if (--s.pinAttempts <= 0) {
                s.sim = SimState::Puk;
            }
            return error("+CME ERROR: incorrect password");
        }
        // A correct PUK sets the new PIN and restores both counters; a wrong PUK only counts
        // pukAttempts down and never changes the state.
        if (s.sim == SimState::Puk && args.size() == 2) {
            if (args[0] == s.puk) {
                s.sim = SimState::Ready;
                s.pin = args[1];
                s.pinAttempts = 3;
                s.pukAttempts = 10;
                return ok();
            }
            --s.pukAttempts;
            return error("+CME ERROR: incorrect password");
        }
        return error("+CME ERROR: operation not allowed");
    }
    // Matched before the general prefix below; this query has only two arguments, so it would not
    // match that prefix anyway.
    if (command == "AT+CLCK=\"SC\",2") {
        if (!ready) {
            return error("+CME ERROR: SIM PIN required");
        }
        return ok(std::string("+CLCK: ") + (s.pinLock ? "1" : "0"));
    }
    // The arguments are the facility, the mode and the PIN; mode "1" turns the lock on, and any
    // other mode turns it off.
    if (starts_with(command, "AT+CLCK=\"SC\",") && args.size() == 3) {
        if (!ready || args[2] != s.pin) {
            return error("+CME ERROR: incorrect password");
        }
        s.pinLock = args[1] == "1";
        return ok();
    }
    // args[1] is the old PIN and args[2] the new one.
    if (starts_with(command, "AT+CPWD=\"SC\",") && args.size() == 3) {
        if (!ready || args[1] != s.pin) {
            return error("+CME ERROR: incorrect password");
        }
        s.pin = args[2];
        return ok();
    }
    if (command == "AT+CSQ") {
        return ok("+CSQ: " + std::to_string(s.rssi) + ",99");
    }
    if (command == "AT+CFUN?") {
        return s.cfunSupported ? ok("+CFUN: 1") : error();
    }
    if (starts_with(command, "AT+CFUN=")) {
        return s.cfunSupported ? ok() : error();
    }
    if (command == "AT+CGMI") {
        return ok(s.manufacturer);
    }
    if (command == "AT+CGMM") {
        return ok(s.model);
    }
    if (command == "AT+CIMI") {
        return ready ? ok(s.imsi) : error("+CME ERROR: SIM PIN required");
    }
    if (command == "AT+CREG?") {
        return ok("+CREG: 0," + std::to_string(s.regStatus));
    }
    if (command == "AT+COPS?") {
        return ready ? ok("+COPS: 0,0,\"" + s.operatorName + "\",2") : ok("+COPS: 0");
    }
    if (starts_with(command, "AT+CGDCONT=")) {
        return ok();
    }
    if (starts_with(command, "ATD")) {
        // Any dial answers CONNECT, with no OK and no change of state.
        return "\r\nCONNECT 460800\r\n";
    }
    if (command == "AT+CGDCONT?") {
        return ok("+CGDCONT: 1,\"IP\",\"" + s.apn + "\",\"0.0.0.0\",0,0");
    }
    // Answered for every vendor except Huawei; 3 and 10 are the maximums reported beside the
    // remaining counts.
    if (command == "AT+EPINC?" && s.vendor != ModemVendor::Huawei) {
        return ok("+EPINC: " + std::to_string(s.pinAttempts) + ",3," +
                  std::to_string(s.pukAttempts) + ",10");
    }
    if (command == "AT^CPIN?" && s.vendor == ModemVendor::Huawei) {
        // The first count is for the code now asked for: PUK attempts in the Puk state, PIN
        // attempts otherwise.
        int times = s.sim == SimState::Puk ? s.pukAttempts : s.pinAttempts;
        return ok(std::string("^CPIN: ") + sim_code(s.sim) + "," + std::to_string(times) + "," +
                  std::to_string(s.pukAttempts) + "," + std::to_string(s.pinAttempts) + ",10,3");
    }
    if (command == "AT^CURC?" && s.vendor == ModemVendor::Huawei) {
        return ok("^CURC: " + std::to_string(s.curc));
    }
    if (starts_with(command, "AT^CURC=") && s.vendor == ModemVendor::Huawei && args.size() == 1) {
        s.curc = args[0] == "1" ? 1 : 0;
        return ok();
    }
    // Unknown commands, and vendor commands sent to another vendor, get a plain ERROR.
    return error();
}

} // namespace tarnsim
