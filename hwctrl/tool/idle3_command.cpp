/* idle3: reads or sets the idle timer of a WD drive. */
#include <cstdio>

#include "commands.h"
#include "hwctrl/disk.h"

namespace hwtool {

namespace {

// Turns a driver result into the exit status: 0 succeeds, the two known codes get their own
// messages, and any other value is reported as a failure to open the device.
int report(int result, const std::string &device) {
    switch (result) {
    case 0:
        return 0;
    case WD_IDLE_NOT_WD:
        return fail(device + " is not a WD drive or does not identify itself");
    case WD_IDLE_SEQUENCE_FAILED:
        return fail(device + " refused the idle timer commands");
    default:
        return fail("cannot open " + device);
    }
}

/* The raw timer byte: a whole decimal number 0..255. */
bool timer_value(const std::string &text, unsigned char &timer) {
    // Three decimal digits at most, so stoi can neither throw nor overflow; "999" passes this
    // check and is refused below.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    int value = std::stoi(text);
    // The byte is written before the range check, but callers use it only when this returns true:
    // "300" returns false.
    timer = static_cast<unsigned char>(value);
    return value <= 255;
}

} // namespace

int idle3_command(const Args &args) {
    if (args.size() == 2 && args[0] == "get") {
        // Copied so that data() yields the char pointer TarnWDIdleTimerGet takes.
        std::string device = args[1];
        unsigned char timer = 0;
        int result = TarnWDIdleTimerGet(device.data(), &timer);
        if (result == 0) {
            std::printf("%u\n", timer);
        }
        // Reached on success as well, where report returns 0 after the timer has been printed.
        return report(result, device);
    }
    if (args.size() == 3 && args[0] == "set") {
        unsigned char timer = 0;
        if (!timer_value(args[2], timer)) {
            return fail("the idle timer is a raw byte: 0 to 255");
        }
        return report(TarnWDIdleTimerSet(args[1].c_str(), timer), args[1]);
    }
    return fail("idle3 get DEVICE | set DEVICE VALUE");
}

} // namespace hwtool
