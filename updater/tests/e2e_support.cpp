/*
 * Shared helpers for the end-to-end tests, run against a simulated root. UpdaterAppliance::SetUp
 * installs the built updater, writes a three-partition disk table, and writes version files for
 * the installed system and the unpacked package. Tests then rewrite those version files with
 * with() and write_package, start the program with run_updater, and inspect the captured syslog
 * through logged and messages_of. expect_analysis_failure combines those checks with reads of the
 * progress, message and update-log files.
 */
#include "e2e_support.h"

#include <algorithm>
#include <regex>

namespace e2e {

namespace {

// Sector where the first partition of every written table starts.
constexpr std::uint64_t kFirstSector = 63;

// The four names a staging can leave on the first volume; an analysis failure must leave none of
// them.
const std::vector<std::string> kStagedNames = {
    "/volume1/TarnUpgrade.tar", "/volume1/TarnUpgrade.tar.gz", "/volume1/TarnUpgradePackages",
    "/volume1/TarnUpgradeIndexdb.tgz"};

// Returns the last line with its trailing newline: "a\nb\n" gives end 3, the search from 2 finds
// the newline at 1, and the result is "b\n". With no earlier newline, the whole text comes back,
// and empty text gives empty.
std::string last_line(const std::string &text) {
    size_t end = text.empty() ? 0 : text.size() - 1;
    size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return start == std::string::npos ? text : text.substr(start + 1);
}

} // namespace

// Puts a backslash before each regex metacharacter ("$&" is the whole match), so "(errno = 20)"
// becomes "\(errno = 20\)".
std::string regex_escape(const std::string &text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

void install_updater(const tarnsim::SimRoot &root) {
    root.install(tarnsim::build_dir() / "bin/updater", kUpdater);
}

// Severity 3 is the syslog error priority. regex_match needs the whole message to match, which is
// why callers open patterns with kSourcePosition or ".*".
bool logged(const tarnsim::RunResult &result, const std::string &pattern) {
    const std::regex re(pattern);
    return std::any_of(result.syslog.begin(), result.syslog.end(),
                       [&](const tarnsim::SyslogRecord &record) {
                           return record.severity == 3 && std::regex_match(record.message, re);
                       });
}

std::vector<std::string> messages_of(const tarnsim::RunResult &result) {
    std::vector<std::string> messages;
    for (const tarnsim::SyslogRecord &record : result.syslog) {
        messages.push_back(record.message);
    }
    return messages;
}

// Entries holding nullopt write no line, so write_installed with an empty unique yields an info
// file without a model.
std::string key_value_text(const KeyValues &entries) {
    std::string text;
    for (const auto &[key, value] : entries) {
        if (value) {
            text += key + "=\"" + *value + "\"\n";
        }
    }
    return text;
}

// Takes and returns a copy, so calls nest as with(with(...)). Only the first entry with the key is
// replaced, keeping its position in file order.
KeyValues with(KeyValues entries, const std::string &key, std::optional<std::string> value) {
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const auto &entry) { return entry.first == key; });
    if (found == entries.end()) {
        entries.emplace_back(key, std::move(value));
    } else {
        found->second = std::move(value);
    }
    return entries;
}

KeyValues installed_release() {
    return {
        {"majorversion", "4"}, {"minorversion", "2"}, {"buildphase", "0"}, {"buildnumber", "1000"}};
}

KeyValues package_release() {
    return {{"unique", kModel},
            {"majorversion", "4"},
            {"minorversion", "3"},
            {"buildphase", "0"},
            {"buildnumber", "1100"},
            {"extractsize", "1000"},
            {"packageextractsize", "100"},
            {"indexdbextractsize", "10"}};
}

// Partitions follow each other without gaps. For {1, 530082} from 63, the end is 63 + 530082 - 1 =
// 530144, giving the line "1 /dev/hda1 63 530144 530082 83", and partition 2 starts at 530145.
void write_partition_table(const tarnsim::SimRoot &root, const std::string &disk,
                           const std::vector<std::pair<int, std::uint64_t>> &partitions) {
    std::string table;
    std::uint64_t start = kFirstSector;
    for (const auto &[number, sectors] : partitions) {
        const std::uint64_t end = start + sectors - 1;
        table += std::to_string(number) + " /dev/" + disk + std::to_string(number) + " " +
                 std::to_string(start) + " " + std::to_string(end) + " " + std::to_string(sectors) +
                 " 83\n";
        start = end + 1;
    }
    root.write("/.sim/disks/" + disk, table);
}

// When require_root has skipped the test, nothing is written into the simulated root.
void UpdaterAppliance::SetUp() {
    tarnsim::require_root();
    if (IsSkipped()) {
        return;
    }
    install_updater(root_);
    write_partition_table(root_, "hda", {{1, 530082}, {2, 1048576}, {3, 2000000}});
    write_installed(installed_release());
    write_package(package_release());
    root_.mkdir("/initrd");
}

// The info file always declares no eMMC boot; unique defaults to kModel, so the package matches
// the installed model.
void UpdaterAppliance::write_installed(const KeyValues &version,
                                       const std::optional<std::string> &unique) const {
    root_.write(kSysInfo, key_value_text({{"unique", unique}, {"support_emmc_boot", "no"}}));
    root_.write(kSysVersion, key_value_text(version));
}

void UpdaterAppliance::write_package(const KeyValues &version) const {
    root_.write(kPackageVersion, key_value_text(version));
}

tarnsim::RunResult UpdaterAppliance::run_updater(std::vector<std::string> args) const {
    args.insert(args.begin(), kUpdater);
    return root_.run(args);
}

// A failure in phase A must show the negative code both in the progress record and in the exit
// status. The update log's final line must be exactly the failure sentence after its timestamp
// prefix, no success message may be logged, and none of kStagedNames may exist.
void UpdaterAppliance::expect_analysis_failure(const tarnsim::RunResult &result, int code,
                                               const std::string &resultKey,
                                               const std::string &message) const {
    const std::string failed =
        "Failed to accomplish the update! (errno = " + std::to_string(code) + ")";
    EXPECT_EQ(result.status, code);
    EXPECT_EQ(root_.read("/tmp/update.progress"), "A:-" + std::to_string(code) + ":      ");
    if (message.empty()) {
        EXPECT_FALSE(root_.exists("/tmp/update.message")) << root_.read("/tmp/update.message");
    } else {
        EXPECT_EQ(root_.read("/tmp/update.message"), "extramsg=\"" + message + "\"\n");
    }
    EXPECT_TRUE(logged(result, kSourcePosition + "fail to analyze, error = " +
                                   std::to_string(code) + ", " + resultKey))
        << testing::PrintToString(messages_of(result));
    EXPECT_TRUE(logged(result, kSourcePosition + regex_escape(failed)));
    EXPECT_TRUE(std::regex_match(last_line(root_.read("/var/log/tarnupdate.log")),
                                 std::regex(kLogLinePrefix + regex_escape(failed) + "\n")));
    EXPECT_FALSE(logged(result, ".*Congratulation.*"));
    for (const std::string &name : kStagedNames) {
        EXPECT_FALSE(root_.exists(name)) << name;
    }
}

} // namespace e2e
