// Reading of the SetProfile argument: a key counts only at the start of its line.
#include <gtest/gtest.h>

#include "usbmodem_text.h"

using tarnwireless::dbus::ProfileAssignments;

namespace {

using Assignments = std::vector<std::pair<std::string, std::string>>;

// Checks ProfileAssignments on SetProfile texts: a key counts only at the start of a line and must
// match its case exactly, and its value runs to the line end even when it holds another key=.
TEST(ProfileLines, KeysAtTheStartOfTheirLineOnly) {
    // Case five yields nothing: a leading space, upper case, an unknown key, a blank line and a
    // bare "=" are each ignored.
    const std::pair<const char *, Assignments> cases[] = {
        {"apn=internet\nnumber=*99#\n", {{"apn", "internet"}, {"number", "*99#"}}},
        {"pass=secretnumber=5", {{"pass", "secretnumber=5"}}},
        {"isp=apn=x\n", {{"isp", "apn=x"}}},
        {"default_gw=true\nIMSI=1\nlocation=north\nuser=u\n",
         {{"default_gw", "true"}, {"IMSI", "1"}, {"location", "north"}, {"user", "u"}}},
        {" apn=x\nAPN=y\nunknown=z\n\n=\n", {}},
        {"apn=\n", {{"apn", ""}}},
        {"", {}},
    };
    for (const auto &[profile, expected] : cases) {
        EXPECT_EQ(ProfileAssignments(profile), expected) << profile;
    }
}

} // namespace
