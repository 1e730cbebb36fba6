// Initialisation of a modem from its information file: command set, dial and query nodes,
// radio level, reports, SIM status; the state file and the console diagnostic.
#include <iostream>
#include <unistd.h>

#include "input_rules.h"
#include "net_status.h"
#include "serial_port.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnwireless/usbmodem.h"
#include "tarnwireless/usbmodem_atif.h"

namespace tarnwireless::usbmodem_lib {

namespace {

constexpr int kInfoValueSize = 1024;
// Node searches get up to three tries each, with a 1 s sleep after each failed try.
constexpr int kNodeTries = 3;
const std::string kTtyPrefix = "/dev/ttyUSB";
const std::string kStateDir = "/var/lib/usbmodem/";

/* The device of a tty number from the information file; empty unless the number is decimal
 * digits (the value builds a path). */
std::string TtyNode(const std::string &number) {
    return IsDigits(number) ? kTtyPrefix + number : std::string();
}

} // namespace

std::string USBModem::ReadInfoKey(const char *key) const {
    char value[kInfoValueSize] = {};
    // A missing key and an empty value both come back as an empty string.
    if (TLIBCFileGetKeyValue(infoPath_.c_str(), key, value, sizeof value, 0) <= 0) {
        return "";
    }
    return value;
}

void USBModem::SetATInterface() {
    std::string vendorId = ReadInfoKey("USB_ID_VENDOR");
    if (vendorId.empty()) {
        TLIBC_LOG_ERR("Cannot parsing USB_ID_VENDOR from %s", infoPath_.c_str());
    }
    // This runs even with an empty id, which CreateATIF answers with the generic set.
    atif_.reset(USBModem_ATIF::CreateATIF(vendorId));
}

void USBModem::UnsetATInterface() {
    atif_.reset();
}

int USBModem::AssignConnectNode() {
    std::string number = ReadInfoKey("CONNECTNODE");
    std::string node = TtyNode(number);
    // Only a missing or non-digit CONNECTNODE fails. A node that cannot be opened or gives no
    // answer to the SIM query is still recorded, after a warning.
    if (node.empty()) {
        TLIBC_LOG_ERR("error on parsing CONNECTNODE from %s", infoPath_.c_str());
        return -1;
    }
    std::string reply;
    if (OpenFileDevice(node) != 0 || ModemCmd(atif_->GetATCommandQuarySIMStatus(), reply) != 0) {
        TLIBC_LOG_ERR("warning: cannot test CONNECTNODE %s", node.c_str());
    }
    connectNode_ = node;
    // The connect node is left closed; NetConnect later hands it to the dialer as its modem.
    CloseFileDevice();
    return 0;
}

int USBModem::AssignQuaryNode() {
    std::string numbers = ReadInfoKey("DEVICENODE");
    if (numbers.empty()) {
        TLIBC_LOG_ERR("error on parsing DEVICENODE from %s", infoPath_.c_str());
        return -1;
    }
    std::string::size_type start = 0;
    // Walks the comma list: "1,2" with connect node /dev/ttyUSB1 skips 1 and tries /dev/ttyUSB2.
    // After the last item, start becomes size plus one and the loop ends; empty items, such as
    // from a trailing comma, are skipped.
    while (start <= numbers.size()) {
        std::string::size_type comma = numbers.find(',', start);
        std::string item = numbers.substr(start, comma - start);
        start = comma == std::string::npos ? numbers.size() + 1 : comma + 1;
        std::string node = TtyNode(item);
        if (node.empty() || node == connectNode_ || OpenFileDevice(node) != 0) {
            continue;
        }
        std::string reply;
        if (ModemCmd(atif_->GetATCommandQuarySIMStatus(), reply) == 0) {
            // The first node that answers stays open as modem_ for the commands that follow in
            // InitInfo.
            quaryNode_ = node;
            return 0;
        }
        // A node that opened but did not answer is closed before the next one is tried.
        CloseFileDevice();
    }
    TLIBC_LOG_ERR("Cannot find any device for quary node");
    return -1;
}

int USBModem::InitInfo() {
    // The command set comes first, because both node searches send its SIM query.
    SetATInterface();
    if (!atif_) {
        initState_ = 2;
        return -1;
    }
    const char *failure = nullptr;
    connectNode_.clear();
    // Since the node was cleared first, an empty node after the loop means three failed tries; the
    // sleep also follows the last failure.
    for (int attempt = 0; attempt < kNodeTries && AssignConnectNode() != 0; ++attempt) {
        TLIBC_LOG_ERR("no respond when get connect node, sleep 1 sec [%d]", attempt);
        sleep(1);
    }
    quaryNode_.clear();
    // Each later step runs only if all before it passed, and the first failure names the cause.
    if (connectNode_.empty()) {
        failure = "failed on parsing connect device node";
    } else {
        for (int attempt = 0; attempt < kNodeTries && AssignQuaryNode() != 0; ++attempt) {
            TLIBC_LOG_ERR("No respond on setting quary device node, wait 1 sec [%d]", attempt);
            sleep(1);
        }
        if (quaryNode_.empty()) {
            failure = "failed on parsing quary device node";
        } else if (SetHardwareFuncLvl("1") != 0) {
            failure = "failed on setting hardware function lvl";
        } else if (SetUnsolicitedReports(false) < 0) {
            failure = "failed on disabling Unsolicited Reports";
        }
    }
    if (failure != nullptr) {
        TLIBC_LOG_ERR("%s", failure);
        // State 2 is not 1, so IsInited stays false and the next list update retries from the
        // start.
        initState_ = 2;
        CloseFileDevice();
        UnsetATInterface();
        return -1;
    }
    UpdateSIMStatus();
    // SIM problems only warn; the modem is still marked initialised.
    if (simStatus_ == SIM_STATUS_BUSY || simStatus_ == SIM_STATUS_ERROR) {
        TLIBC_LOG_ERR("Warning: sim error or busy detected when init");
    } else if (simStatus_ >= SIM_STATUS_UNDETERMINED) {
        TLIBC_LOG_ERR("Warning: unexpect sim result when init");
    }
    initState_ = 1;
    return 0;
}

int USBModem::TestConfToFile() {
    std::string id = std::to_string(ifid_);
    // For id 2, this writes /var/lib/usbmodem/usbmodem.conf.2 and sets pidFile_ to usbmodem.pid.2
    // in the same folder.
    std::string stateFile = kStateDir + "usbmodem.conf." + id;
    pidFile_ = kStateDir + "usbmodem.pid." + id;
    TLIBCFileTouch(stateFile.c_str());
    const std::pair<const char *, std::string> entries[] = {
        {"InterfaceID", id},
        {"ConnectUSB", connectNode_},
        {"QuaryUSB", quaryNode_},
        {"PINVerified", std::to_string(simStatus_)},
        {"isConnected", NetStatusText(netStatus_)},
        {"PidFile", pidFile_},
    };
    for (const auto &[key, value] : entries) {
        TLIBCFileSetKeyValue(stateFile.c_str(), key, value.c_str(), nullptr);
    }
    return 0;
}

int USBModem::TestATCmd(const std::string &cmd, const std::string &node) {
    std::cout << "Initializing Modem for node " << node << std::endl;
    // Opens the node directly and replaces any port in modem_ without the warning that
    // OpenFileDevice gives; the port is closed again before returning.
    auto port = std::make_unique<SerialPort>(node);
    if (!port->IsOk()) {
        std::cout << "modem Init failed: " << port->ErrorText() << std::endl;
        return -1;
    }
    modem_ = std::move(port);
    std::cout << "Send command " << cmd << std::endl;
    std::string reply;
    int result = ModemCmd(cmd, reply);
    if (result != 0) {
        std::cout << "Error on modem cmd: " << result << std::endl;
    } else {
        std::cout << "Get return string as follow:" << std::endl << reply;
    }
    CloseFileDevice();
    return result;
}

} // namespace tarnwireless::usbmodem_lib
