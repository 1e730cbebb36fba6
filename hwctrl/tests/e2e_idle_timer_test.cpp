// The WD idle timer through SG_IO on the appliance's emulated drives, which record every
// command block they receive.
#include <map>
#include <sstream>

#include "e2e_support.h"

namespace {

// Step names for the 16-byte command blocks the emulated drive logs, keyed by their 32 hex
// characters. Reads and writes share the key block and differ only in the sector sent with it.
const std::map<std::string, std::string> kSteps = {
    {"85080e00000001000000000000a0ec00", "identify"},
    {"85060000450000000000440057a08000", "vendor on"},
    {"850a0600d6000100be004f00c2a0b000", "key"},
    {"85080e00d5000100bf004f00c2a0b000", "read timer"},
    {"850a0600d6000100bf004f00c2a0b000", "write timer"},
    {"85060000440000000000440057a08000", "vendor off"},
};

// Hex of the 512-byte sector sent with the key step. It is a fixed prefix holding the operation
// digit (1 before a read, 2 before a write in these tests), padded with '0' to 1024 characters.
std::string key_sector(int operation) {
    std::string key = "2a000" + std::to_string(operation) + "0002000d001600010000";
    return key + std::string(1024 - key.size(), '0');
}

struct Command {
    std::string step;
    std::string data; /* hex of the data sent, empty when none */
};

class IdleTimer : public hwtest::ApplianceTest {
  protected:
    // Writes the drive description to /dev/sda and creates /.sim/sgio, the directory whose sda.log
    // commands() reads.
    void add_drive(const std::string &description) {
        root_->write("/dev/sda", description);
        root_->mkdir("/.sim/sgio");
    }
    std::vector<Command> commands() const {
        std::vector<Command> result;
        // No log means no command reached the drive, which the cases refused before opening it
        // expect as an empty step list.
        if (!root_->exists("/.sim/sgio/sda.log")) {
            return result;
        }
        std::istringstream lines(root_->read("/.sim/sgio/sda.log"));
        for (std::string line; std::getline(lines, line);) {
            // A log line is the 32-character block, one separator, then the data hex. An unknown
            // block is kept as ? plus its hex, so a mismatch shows the raw command.
            std::string cdb = line.substr(0, 32);
            auto step = kSteps.find(cdb);
            result.push_back({step == kSteps.end() ? "?" + cdb : step->second,
                              line.size() > 33 ? line.substr(33) : ""});
        }
        return result;
    }
    std::vector<std::string> steps() const {
        std::vector<std::string> names;
        for (const Command &command : commands()) {
            names.push_back(command.step);
        }
        return names;
    }
};

// vendor=yes lets the drive accept the vendor-on step, and idle3=138 is the timer it starts with.
// Refusal cases append fail_at to this text.
constexpr const char *kWdDrive = "model=WDC WD20EARS-00MVWB0\nvendor=yes\nidle3=138\n";

TEST_F(IdleTimer, ReadsTheTimerThroughTheVendorSequence) {
    add_drive(kWdDrive);
    tarnsim::RunResult result = tool({"idle3", "get", "/dev/sda"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "138\n");
    EXPECT_EQ(steps(), (std::vector<std::string>{"identify", "vendor on", "key", "read timer",
                                                 "vendor off"}));
    EXPECT_EQ(commands()[2].data, key_sector(1));
}

// A write is followed by a second key and a read, so seven commands go out. Zero is sent as 512
// zero bytes, and a later get returns it from the emulated drive.
TEST_F(IdleTimer, WritingZeroSendsAZeroSectorAndReadsItBack) {
    add_drive(kWdDrive);
    tarnsim::RunResult result = tool({"idle3", "set", "/dev/sda", "0"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<Command> sent = commands();
    EXPECT_EQ(steps(), (std::vector<std::string>{"identify", "vendor on", "key", "write timer",
                                                 "key", "read timer", "vendor off"}));
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[2].data, key_sector(2));
    EXPECT_EQ(sent[3].data, std::string(1024, '0'));
    EXPECT_EQ(sent[4].data, key_sector(1));
    EXPECT_EQ(tool({"idle3", "get", "/dev/sda"}).out, "0\n");
}

TEST_F(IdleTimer, WritesTheRawByte) {
    add_drive(kWdDrive);
    ASSERT_EQ(tool({"idle3", "set", "/dev/sda", "255"}).status, 0);
    // 255 becomes the first byte, ff, followed by 1022 zero hex digits, 512 bytes in all.
    EXPECT_EQ(commands()[3].data, "ff" + std::string(1022, '0'));
    EXPECT_EQ(tool({"idle3", "get", "/dev/sda"}).out, "255\n");
}

struct RefusalCase {
    const char *what;
    std::string drive; /* description of /dev/sda; empty: no drive */
    std::vector<std::string> words;
    const char *error;
    std::vector<std::string> steps;
};

class IdleTimerRefusal : public IdleTimer, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(IdleTimerRefusal, StopsAtTheRightStep) {
    const RefusalCase &c = GetParam();
    if (!c.drive.empty()) {
        add_drive(c.drive);
    }
    std::vector<std::string> words{"idle3"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    tarnsim::RunResult result = tool(words);
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << c.what << ": " << result.err;
    // Steps must match exactly, so one command too many or too few fails the case.
    EXPECT_EQ(steps(), c.steps) << c.what;
    EXPECT_TRUE(result.out.empty()) << c.what;
}

// fail_at counts commands from 1: 3 fails the key, 4 the read, and 6 the read-back after a write.
// Once vendor on has succeeded, vendor off is still sent. A drive refusing vendor on gets nothing
// more, and a non-WD model stops after identify. Bad values are refused before the device is
// opened.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdleTimerRefusal,
    ::testing::Values(
        RefusalCase{"another maker's drive gets no vendor command",
                    "model=ST3000DM001-1CH166\nvendor=yes\n",
                    {"get", "/dev/sda"},
                    "not a WD drive",
                    {"identify"}},
        RefusalCase{"a WD drive without vendor mode gets no key",
                    "model=WDC WD30EFRX-68EUZN0\n",
                    {"get", "/dev/sda"},
                    "refused",
                    {"identify", "vendor on"}},
        RefusalCase{"identify fails",
                    std::string(kWdDrive) + "fail_at=1\n",
                    {"get", "/dev/sda"},
                    "not a WD drive",
                    {"identify"}},
        RefusalCase{"the key is refused; vendor mode still ends",
                    std::string(kWdDrive) + "fail_at=3\n",
                    {"set", "/dev/sda", "5"},
                    "refused",
                    {"identify", "vendor on", "key", "vendor off"}},
        RefusalCase{"the timer read fails mid-sequence",
                    std::string(kWdDrive) + "fail_at=4\n",
                    {"get", "/dev/sda"},
                    "refused",
                    {"identify", "vendor on", "key", "read timer", "vendor off"}},
        RefusalCase{
            "the read-back after a write fails",
            std::string(kWdDrive) + "fail_at=6\n",
            {"set", "/dev/sda", "5"},
            "refused",
            {"identify", "vendor on", "key", "write timer", "key", "read timer", "vendor off"}},
        RefusalCase{"no such device", "", {"get", "/dev/sda"}, "cannot open", {}},
        RefusalCase{"a value beyond a byte", kWdDrive, {"set", "/dev/sda", "256"}, "0 to 255", {}},
        RefusalCase{
            "a value that is no number", kWdDrive, {"set", "/dev/sda", "-1"}, "0 to 255", {}}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace
