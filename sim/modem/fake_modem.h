/* A USB modem of the emulated appliance: pseudo-terminals (one per serial port of the modem)
 * whose far sides answer AT commands from one scripted state machine (SIM with PIN and PUK
 * counters, PIN lock, signal, operator, generic or vendor command set, echo) and keep a
 * transcript of every byte received. Each near side is linked under a device name such as
 * "/dev/ttyUSB100". */
#ifndef TARNSIM_FAKE_MODEM_H
#define TARNSIM_FAKE_MODEM_H

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "unique_fd.h"

namespace tarnsim {

enum class ModemVendor { Generic, Huawei, DLink };
enum class SimState { Ready, Pin, Puk };

struct ModemScript {
    ModemVendor vendor = ModemVendor::Generic;
    bool echo = true;
    SimState sim = SimState::Pin;
    std::string pin = "1234";
    std::string puk = "12345678";
    int pinAttempts = 3;
    int pukAttempts = 10;
    bool pinLock = true;
    int rssi = 17;
    int regStatus = 1; /* +CREG stat: 1 home, 5 roaming */
    std::string operatorName = "Tarn Mobile";
    std::string apn = "internet.tarn";
    std::string imsi = "001010123456789";
    std::string manufacturer = "TarnTel";
    std::string model = "TM-3G";
    bool cfunSupported = true;
    int curc = 1;                               /* Huawei unsolicited reports setting */
    std::map<std::string, int> delayMs;         /* command prefix -> wait before the answer */
    std::set<std::string> silent;               /* command prefixes that get no answer */
    std::map<std::string, std::string> replies; /* command -> raw answer, instead of the script */
    std::set<std::string> vanishOn;             /* command prefixes on which the line is dropped */
};

class FakeModem {
  public:
    /* Opens one pseudo-terminal per link path and links its near side there.
       Throws std::runtime_error. */
    FakeModem(const ModemScript &script, const std::vector<std::string> &linkPaths);
    ~FakeModem();
    FakeModem(const FakeModem &) = delete;
    FakeModem &operator=(const FakeModem &) = delete;

    /* The near side's own name of port i, e.g. "/dev/pts/3". */
    const std::string &device(std::size_t i = 0) const { return ports_.at(i).device; }
    /* Every byte received so far. */
    std::string transcript() const;
    void clear_transcript();
    /* A copy of the current state, and changes to it while the modem runs. */
    ModemScript state() const;
    void update(const std::function<void(ModemScript &)> &change);
    /* Drops every line now, as an unplugged modem does. */
    void vanish();

  private:
    struct Port {
        std::string link;
        std::string device;
        tarnsdk::UniqueFd master;
        tarnsdk::UniqueFd nearSide; /* held open so the far side never sees a hang-up */
        std::string pending;
    };
    void open_port(Port &port);
    void serve();
    void handle_line(Port &port, const std::string &line);
    std::string answer(const std::string &command);
    void send(Port &port, const std::string &bytes);

    mutable std::mutex mutex_;
    ModemScript script_;
    std::string transcript_;
    std::vector<Port> ports_;
    tarnsdk::UniqueFd stopRead_;
    tarnsdk::UniqueFd stopWrite_;
    std::thread server_;
};

} // namespace tarnsim

#endif
