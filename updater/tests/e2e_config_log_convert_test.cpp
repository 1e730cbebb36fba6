// The ring-buffer event logs of old releases converted into the text logs, through the real
// updater in configuration mode, with the event catalogue we supply.
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e_config_appliance.h"

namespace {

using e2e_config::kOldVersion;
using e2e_config::logged;

// Builds old-format event logs byte by byte and checks the text logs the updater writes from them,
// when run from build 3716 at before_service_start. record() lays out one record. old_log() puts
// records behind a 16-byte head holding the start and end offsets. The LogConvert fixture places
// the event catalogue into the tree before each run. Tests cover plain and wrapped rings, damaged
// files, unknown events and parameter substitution.
const char *const kCatalogue = "/usr/tarn/tarnsdk/texts/enu/events";

// Levels 1, 2 and 3 come out as info, warning and err, and time 0 prints as 1970/01/01 00:00:00,
// as the expected lines show.
struct Event {
    uint16_t level;
    uint32_t time;
    std::string user;
    uint32_t id;
    std::vector<std::string> params;
    size_t totalLength = 0; // the record's length L; 0: as short as the texts allow
};

// Little-endian, low byte first; only the low 16 bits of value are kept, so sizes can be passed
// directly.
void put16(std::string &out, size_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

// Low half first, so 0x01020304 is written as the bytes 04 03 02 01.
void put32(std::string &out, uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

/* One record: its length, the header and the six texts (text 1 pads it to totalLength). */
std::string record(const Event &e) {
    // Missing parameters become empty strings and extra ones are cut off, so every record carries
    // exactly four parameter lengths.
    std::vector<std::string> params = e.params;
    params.resize(4);
    size_t textsLength = e.user.size();
    for (const auto &param : params) {
        textsLength += param.size();
    }
    // 2 bytes of record length plus a 22-byte header: level 2, time 4, hidden, user and id lengths
    // 2, 2 and 4, and four parameter lengths of 2 each. For example, kFinished's texts total 10
    // bytes, so its record is 34 bytes.
    const size_t minimum = 2 + 22 + textsLength;
    // Padding goes into the hidden text: kLogin at totalLength 142 has a 39-byte minimum, so it
    // gets 103 filler bytes. A totalLength below the minimum gives no padding rather than an
    // error.
    const std::string hidden(e.totalLength > minimum ? e.totalLength - minimum : 0, 'h');
    std::string body;
    put16(body, e.level);
    put32(body, e.time);
    put16(body, hidden.size());
    put16(body, e.user.size());
    put32(body, e.id);
    for (const auto &param : params) {
        put16(body, param.size());
    }
    body += hidden + e.user;
    for (const auto &param : params) {
        body += param;
    }
    std::string out;
    // The length counts its own two bytes, so it equals the whole record's size.
    put16(out, body.size() + 2);
    return out + body;
}

/* An old log file: unused head, the two pointers, and the record area as given. */
std::string old_log(int32_t start, int32_t end, const std::string &area) {
    // Eight zero bytes, then start and end as 32-bit offsets from the file start. The area begins
    // at offset 16, which is why a ring starting at its first record uses 16.
    std::string out(8, '\0');
    put32(out, static_cast<uint32_t>(start));
    put32(out, static_cast<uint32_t>(end));
    return out + area;
}

std::string catalogue_text() {
    // An unreadable file yields an empty string rather than an error.
    std::ifstream in(TARN_EVENT_CATALOGUE);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// kLogin's time 86400 + 3661 is one day plus 1 h 1 min 1 s, hence 1970/01/02 01:01:01.
const Event kFinished{2, 0, "admin", 0x11100001, {"Daily"}};
const std::string kFinishedLine =
    "warning\t1970/01/01 00:00:00\tadmin:\tBackup task Daily finished.\n";
const Event kLogin{1, 86400 + 3661, "bob", 0x11200001, {"bob", "192.0.2.7"}};
const std::string kLoginLine =
    "info\t1970/01/02 01:01:01\tbob:\tUser bob logged in from 192.0.2.7.\n";
const Event kDegraded{3, 1700000000, "SYSTEM", 0x11300003, {"Volume 1"}};
const std::string kDegradedLine =
    "err\t2023/11/14 22:13:20\tSYSTEM:\tVolume Volume 1 is degraded.\n";

class LogConvert : public e2e_config::ConfigAppliance {
  protected:
    // The catalogue must be in the tree before any run, so it is written right after the base
    // setup.
    void SetUp() override {
        ConfigAppliance::SetUp();
        root_.write(kCatalogue, catalogue_text());
    }
    tarnsim::RunResult run_convert() {
        // Build 3716 makes the conversion step run; every test here converts through this helper.
        write_old_version("3716");
        return run_config("before_service_start", kOldVersion);
    }
};

// Three records from offset 16 to the area's end each become one line, in order. The old file is
// deleted and the conversion is logged. No connection log is created because none existed.
TEST_F(LogConvert, RecordsBecomeLinesWithTheirMessagesAndTheOldLogGoes) {
    const std::string area = record(kFinished) + record(kLogin) + record(kDegraded);
    root_.write("/var/log/tarnsys.log", old_log(16, 16 + static_cast<int32_t>(area.size()), area));
    tarnsim::RunResult r = run_convert();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read("/var/log/tarnlog/tarnsys.log"),
              kFinishedLine + kLoginLine + kDegradedLine);
    EXPECT_FALSE(root_.exists("/var/log/tarnsys.log"));
    EXPECT_TRUE(logged(r, R"(updater_lib_log_convert_step\.cpp:\d+ Log Convert /var/log/tarnsys)"
                          R"(\.log to /var/log/tarnlog/tarnsys\.log)"));
    EXPECT_FALSE(root_.exists("/var/log/tarnlog/tarnconn.log"));
}

TEST_F(LogConvert, WrappedRingIsReadFromStartToTheEndOfTheFileThenFromTheAreaStart) {
    // Area from 16 to 300 (two records), a stale record at 300 that must not be read, and
    // from 900 to the end of the file at 1000 (one record of 100 bytes).
    Event first = kLogin;
    // Sizes 142 + 142 + 600 + 100 add up to 984, so the records fill offsets 16 to 1000.
    first.totalLength = 142;
    Event second = kDegraded;
    second.totalLength = 142;
    Event stale = kFinished;
    stale.totalLength = 600;
    Event newest = kFinished;
    newest.totalLength = 100;
    const std::string area = record(first) + record(second) + record(stale) + record(newest);
    ASSERT_EQ(area.size(), 1000U - 16U);
    // Start 900, end 300: the ring is read from 900 to the file end (the newest record), then from
    // 16 to 300 (the two older ones), skipping the stale one.
    root_.write("/var/log/tarnconn.log", old_log(900, 300, area));
    // End 16 leaves the wrapped part empty, so only the record at 900 is converted.
    root_.write("/var/log/tarnbackup.log", old_log(900, 16, area));
    EXPECT_EQ(run_convert().status, 0);
    EXPECT_EQ(root_.read("/var/log/tarnlog/tarnconn.log"),
              kFinishedLine + kLoginLine + kDegradedLine);
    EXPECT_EQ(root_.read("/var/log/tarnlog/tarnbackup.log"), kFinishedLine);
}

// A damaged old log and the text lines expected from it.
struct MalformedCase {
    const char *name;
    std::string file;
    std::string lines;
};

class LogConvertMalformed : public LogConvert,
                            public ::testing::WithParamInterface<MalformedCase> {};

// Whatever the damage, the step still exits 0, writes the lines decoded before the fault, and
// removes the old file.
TEST_P(LogConvertMalformed, KeepsTheLinesBeforeTheFaultAndDeletesTheOldLog) {
    root_.write("/var/log/tarncopy.log", GetParam().file);
    EXPECT_EQ(run_convert().status, 0);
    EXPECT_EQ(root_.read("/var/log/tarnlog/tarncopy.log"), GetParam().lines);
    EXPECT_FALSE(root_.exists("/var/log/tarncopy.log"));
}

// Byte 10 is the low byte of the user-name length (after the 2-byte record length, level, time and
// hidden length), so the user text now claims 100 bytes the record does not have.
std::string with_overlong_texts() {
    std::string bad = record(kLogin);
    bad[2 + 8] = static_cast<char>(100); // user name length beyond the body
    return bad;
}

// kFinished is 34 bytes and kLogin 39, so kTwoEnd is 16 + 73 = 89.
const std::string kTwo = record(kFinished) + record(kLogin);
const int32_t kTwoEnd = 16 + static_cast<int32_t>(kTwo.size());

// In the zero-length case the end of 89 + 2 covers the two zero bytes and kLogin, but reading
// stops at the zero length. The truncated body loses kLogin's last 3 bytes. The short record
// claims 12 bytes, less than the 24 any record needs. The wrapped case starts at offset 50, on a
// length of one.
INSTANTIATE_TEST_SUITE_P(
    Table, LogConvertMalformed,
    ::testing::Values(
        MalformedCase{"empty ring", old_log(16, 16, kTwo), ""}, MalformedCase{"empty file", "", ""},
        MalformedCase{"no pointers", std::string(10, '\0'), ""},
        MalformedCase{"pointers past the file", old_log(5000, 6000, kTwo), ""},
        MalformedCase{"negative start", old_log(-40, kTwoEnd, kTwo), ""},
        MalformedCase{
            "texts past the body",
            old_log(16, kTwoEnd + 60, record(kFinished) + with_overlong_texts() + record(kLogin)),
            kFinishedLine + kLoginLine},
        MalformedCase{
            "zero length ends",
            old_log(16, kTwoEnd + 2, record(kFinished) + std::string(2, '\0') + record(kLogin)),
            kFinishedLine},
        MalformedCase{"truncated body", old_log(16, kTwoEnd, kTwo.substr(0, kTwo.size() - 3)),
                      kFinishedLine},
        MalformedCase{"short record",
                      old_log(16, 16 + 12, std::string("\x0c\0", 2) + std::string(10, 'x')), ""},
        MalformedCase{"length one in a wrapped ring",
                      old_log(16 + static_cast<int32_t>(record(kFinished).size()), 16 + 2,
                              record(kFinished) + std::string("\x01\0", 2) + record(kLogin)),
                      ""}),
    [](const auto &testCase) {
        // Test names allow only letters, digits and underscores, so every other character becomes
        // an underscore.
        std::string name = testCase.param.name;
        for (char &c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

// Two unknown events each appear twice but are logged once. An id missing from its group is logged
// with the group id, its low 16 bits cleared (111000FF in 11100000); a missing group is logged
// with the catalogue path. The emptyTemplate record yields no line either, leaving only kFinished.
TEST_F(LogConvert, EventsMissingFromTheCatalogueAreDroppedAndLoggedOnce) {
    Event unknown = kFinished;
    unknown.id = 0x111000ff;
    Event noGroup = kFinished;
    noGroup.id = 0x7ff00001;
    Event emptyTemplate = kFinished;
    emptyTemplate.id = 0x11700001;
    const std::string area = record(unknown) + record(kFinished) + record(unknown) +
                             record(noGroup) + record(noGroup) + record(emptyTemplate);
    root_.write("/var/log/tarnsur.log", old_log(16, 16 + static_cast<int32_t>(area.size()), area));
    tarnsim::RunResult r = run_convert();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read("/var/log/tarnlog/tarnsur.log"), kFinishedLine);
    int eventMissing = 0;
    int groupMissing = 0;
    for (const auto &rec : r.syslog) {
        // Each bool adds 0 or 1, counting the matching records at priority 3.
        eventMissing += rec.severity == 3 && rec.message == "event 111000FF not found in 11100000";
        groupMissing += rec.severity == 3 &&
                        rec.message == "section 7FF00000 not found in " + std::string(kCatalogue);
    }
    EXPECT_EQ(eventMissing, 1);
    EXPECT_EQ(groupMissing, 1);
}

// Tab and newline in the user name become spaces, and placeholders without a parameter are filled
// with empty text.
TEST_F(LogConvert, PlaceholdersWithoutParametersAndUnsafeTextsInNames) {
    Event four{3, 0, "root\tx\ny", 0x11300004, {"2", "volume1", "17", "sda"}};
    Event missing{1, 0, "u", 0x11300004, {"2"}};
    const std::string area = record(four) + record(missing);
    root_.write("/var/log/tarnnetbkp.log",
                old_log(16, 16 + static_cast<int32_t>(area.size()), area));
    EXPECT_EQ(run_convert().status, 0);
    EXPECT_EQ(root_.read("/var/log/tarnlog/tarnnetbkp.log"),
              "err\t1970/01/01 00:00:00\troot x y:\tDisk 2 of volume1 has 17 bad sectors on sda.\n"
              "info\t1970/01/01 00:00:00\tu:\tDisk 2 of  has  bad sectors on .\n");
}

// Without old logs the step still creates /var/log/tarnlog with permissions 0700 and exits 0. A
// plain file at that path makes the step fail, reported as failed to exec 3716 with exit 255.
TEST_F(LogConvert, NoOldLogsOnlyCreatesTheFolderAndAFileInItsPlaceFailsTheStep) {
    tarnsim::RunResult r = run_convert();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::filesystem::is_directory(root_.host("/var/log/tarnlog")));
    // Only the permission bits are compared, masking off all others.
    EXPECT_EQ((std::filesystem::status(root_.host("/var/log/tarnlog")).permissions() &
               std::filesystem::perms::all),
              std::filesystem::perms::owner_all);
    std::filesystem::remove(root_.host("/var/log/tarnlog"));
    root_.write("/var/log/tarnlog", "not a folder\n");
    r = run_convert();
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(libconfigupdate\.cpp:\d+ failed to exec 3716)"));
}

} // namespace
