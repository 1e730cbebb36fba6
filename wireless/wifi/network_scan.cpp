// TARNWirelessNetworkScan: scan passes over the scanner's table until two agree.
#include "tarnwireless/wifi_net.h"

#include "interface_state.h"
#include "scan_table.h"

#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Six checks with one-second pauses between them, so the wait for an adapter lasts at most 5
// seconds.
constexpr int kAdapterChecks = 6;
constexpr int kScanPasses = 5;
// A 4 MiB cap on the text kept from one pass.
constexpr std::size_t kLongestTable = 4u << 20;

bool WaitForAdapter() {
    for (int attempt = 0; attempt < kAdapterChecks; ++attempt) {
        if (TARNWirelessAdapterNum() > 0) {
            return true;
        }
        // There is no pause after the last check.
        if (attempt < kAdapterChecks - 1) {
            TLIBC_LOG_ERR("Wait for wlan0 ready, %d", attempt);
            sleep(1);
        }
    }
    TLIBC_LOG_ERR("There is no wireless USB adapter plugged");
    return false;
}

/* One pass: the networks of the scanner's table appended to the list, or -1. */
int ScanPass(const std::string &interface, TARN_WIRELESS_LINKS &list) {
    const std::string command = "/sbin/iwlist " + interface + " scanning tarn";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "re"), pclose);
    if (!pipe) {
        TLIBC_LOG_ERR("Failed to popen '%s', errno=%m", command.c_str());
        return -1;
    }
    std::string text;
    char chunk[4096];
    // Text past the cap is still read and dropped, so that iwlist can finish.
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) {
        if (text.size() < kLongestTable) {
            text.append(chunk, got);
        }
    }
    std::istringstream table(text);
    return tarnwireless::wifi::ReadScanTable(table, list);
}

} // namespace

// Returns 0 along with whatever list the deciding pass produced. Returns -1 when no adapter
// appears, pHead is null, the interface will not come up, the extra scan cannot be run, or the
// last pass failed.
extern "C" int TARNWirelessNetworkScan(int mode, TARN_WIRELESS_LINKS *pHead) {
    if (!WaitForAdapter()) {
        return -1;
    }
    if (pHead == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    const std::string interface = TARNWirelessInterfaceGet_core();
    if (!tarnwireless::wifi::InterfaceUp(interface)) {
        TLIBC_LOG_ERR("Failed to activate network interface %s", interface.c_str());
        return -1;
    }
    // Gives the interface a second after it is brought up, before any scan.
    sleep(1);
    // Mode 1 first runs a plain iwlist scan with its output discarded, and only then starts the
    // reading passes.
    if (mode == 1) {
        const std::string command = "/sbin/iwlist " + interface + " scanning > /dev/null 2>&1";
        if (TLIBCExec("/bin/sh", "-c", command.c_str(), nullptr, nullptr) < 0) {
            TLIBC_LOG_ERR("Failed to execute '%s'", command.c_str());
            return -1;
        }
    }
    // The head is reset before the first FreeNetworkList, so that call sees an empty list.
    pHead->next = pHead;
    pHead->prev = pHead;
    int previous = 0;
    int count = -1;
    // Stops early when two passes in a row give the same nonzero count; for example 7, 8, 8 stops
    // at the third pass. A failed pass sets previous to -1, which no later count can equal.
    for (int pass = 0; pass < kScanPasses; ++pass) {
        tarnwireless::wifi::FreeNetworkList(*pHead);
        count = ScanPass(interface, *pHead);
        if (count < 0) {
            TLIBC_LOG_ERR("Scan %d: failed.", pass);
        } else if (count > 0 && count == previous) {
            TLIBC_LOG_ERR("Scan %d: success.", pass);
            return 0;
        } else if (count == 0) {
            TLIBC_LOG_ERR("Scan %d: no scan result.", pass);
        } else {
            TLIBC_LOG_ERR("Scan %d: result is un-stable.", pass);
        }
        previous = count;
    }
    // When no two passes agree after five, the last pass decides. A count of zero or more returns
    // 0 with that list, and only a failure frees the list and returns -1.
    if (count < 0) {
        TLIBC_LOG_ERR("Failed to get network scanning result");
        tarnwireless::wifi::FreeNetworkList(*pHead);
        return -1;
    }
    return 0;
}
