/* flags: the manufacturing test flags in the vendor area. */
#include <cstdio>

#include "commands.h"
#include "hwctrl/manutil.h"
#include "tarnsdk/error.h"

namespace hwtool {

namespace {

// Adds the library's error code to the name of the failed step and hands the text to fail, so the
// exit status is 1.
int failed(const char *what) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s failed (error 0x%04X)", what, TLIBCErrGet());
    return fail(text);
}

} // namespace

int flags_command(const Args &args) {
    // Copied so that data() on the non-const strings yields the char pointers the manutil calls
    // take.
    std::vector<std::string> words = args;
    if (words.size() == 1 && words[0] == "list") {
        return TARNManutilTestFlagList() == 0 ? 0 : failed("list");
    }
    if (words.size() == 2 && words[0] == "get") {
        // Flushes standard output before the call, so anything already buffered there is written
        // ahead of what the call writes.
        std::fflush(stdout);
        // Any non-negative result counts as success here, while list, set and reset need exactly
        // 0.
        return TARNManutilTestFlagGet(words[1].data()) >= 0 ? 0 : failed("get");
    }
    if (words.size() == 3 && words[0] == "set") {
        return TARNManutilTestFlagSet(words[1].data(), words[2].data()) == 0 ? 0 : failed("set");
    }
    // Accepts "reset" or "reset --keep"; only the second form passes TRUE.
    if ((words.size() == 1 || (words.size() == 2 && words[1] == "--keep")) && words[0] == "reset") {
        return TARNManutilTestFlagReset(words.size() == 2 ? TRUE : FALSE) == 0 ? 0
                                                                               : failed("reset");
    }
    return fail("flags list | get NAME | set NAME VALUE | reset [--keep]");
}

} // namespace hwtool
