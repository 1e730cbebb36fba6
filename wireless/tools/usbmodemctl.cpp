// usbmodemctl: the USB modems for people, through the modem service on the session bus.
//   usbmodemctl list | status DEVID | unlock DEVID PIN | puk DEVID PUK NEWPIN
//             | setpin DEVID PIN NEWPIN|- on|off | connect DEVID | disconnect DEVID
//             | profile DEVID [key=value]...
// Exit status: 0 done, 1 refused or failed, 2 usage, 3 the service is not on the bus.
#include <cstdio>
#include <string>
#include <vector>

#include "tarnwireless/dbus_client.h"

namespace {

// Turns a command line into one USBModemClient call, matching each command with its exact argument
// count and falling back to the usage text on any mismatch. The client is checked for a running
// service before the command is read, so any non-empty command line gets status 3 when the service
// is absent. Print and Report turn a call's result into the exit status, and Print writes returned
// text only on success.
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kNoService = 3;

int Usage() {
    std::fputs("usage: usbmodemctl list | status DEVID | unlock DEVID PIN\n"
               "                  | puk DEVID PUK NEWPIN | setpin DEVID PIN NEWPIN|- on|off\n"
               "                  | connect DEVID | disconnect DEVID | profile DEVID "
               "[key=value]...\n",
               stderr);
    return kUsage;
}

// Any nonzero result, whatever its value, becomes exit status 1, with the number shown on stderr.
int Report(int result, const char *what) {
    if (result == 0) {
        return 0;
    }
    std::fprintf(stderr, "usbmodemctl: %s failed (%d)\n", what, result);
    return kFailed;
}

int Print(int result, const std::string &text, const char *what) {
    if (result == 0) {
        std::fputs(text.c_str(), stdout);
    }
    return Report(result, what);
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // With no arguments, usage is given before the bus is tried.
    if (args.empty()) {
        return Usage();
    }
    tarnwireless::dbus::USBModemClient client;
    if (!client.IsServerReady()) {
        std::fputs("usbmodemctl: the modem service is not running\n", stderr);
        return kNoService;
    }
    const std::string &command = args[0];
    std::string text;
    if (command == "list" && args.size() == 1) {
        return Print(client.GetUSBModemList(text), text, "list");
    }
    // Every command past list needs DEVID.
    if (args.size() < 2) {
        return Usage();
    }
    const std::string &devid = args[1];
    if (command == "status" && args.size() == 2) {
        return Print(client.GetUSBModem(devid, text), text, "status");
    }
    if (command == "unlock" && args.size() == 3) {
        return Report(client.UnlockSIM(devid, args[2]), "unlock");
    }
    if (command == "puk" && args.size() == 4) {
        return Report(client.UnlockPIN(devid, args[2], args[3]), "puk");
    }
    if (command == "setpin" && args.size() == 5 && (args[4] == "on" || args[4] == "off")) {
        // "-" stands for an empty new PIN, and on or off sets the lock; any other last word gives
        // usage.
        return Report(client.SetPIN(devid, args[2], args[3] == "-" ? "" : args[3], args[4] == "on"),
                      "setpin");
    }
    if (command == "connect" && args.size() == 2) {
        return Report(client.Connect(devid), "connect");
    }
    if (command == "disconnect" && args.size() == 2) {
        return Report(client.Disconnect(devid), "disconnect");
    }
    // profile with DEVID alone reads the profile; with pairs it writes them.
    if (command == "profile" && args.size() == 2) {
        return Print(client.GetProfile(devid, text), text, "profile");
    }
    if (command == "profile") {
        std::string profile;
        for (std::size_t i = 2; i < args.size(); ++i) {
            // Each argument becomes one line of the SetProfile text, where a key counts only at a
            // line start, so an embedded line break would add a key; such arguments give usage.
            if (args[i].find('\n') != std::string::npos) {
                return Usage();
            }
            profile += args[i] + "\n";
        }
        return Report(client.SetProfile(devid, profile), "profile");
    }
    return Usage();
}
