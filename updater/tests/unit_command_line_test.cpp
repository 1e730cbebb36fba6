/*
 * Runs the updater's option parser on made-up command lines and checks the outcome, the options it
 * fills in and the global settings it changes. The parse helper resets every global the tests
 * read, and getopt's position, before each call, so results don't depend on test order. The tests
 * cover how options override one another, which flags they set, how long values are cut, and when
 * help or a bad option ends the parse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "run_settings.h"

namespace {

// One parse's result: whether the run should go ahead, show help or stop on a bad option, and the
// options read from the words.
struct ParseResult {
    UpdtParseOutcome outcome;
    UpdtOptions options;
};

// Parses a command line from scratch: settings at their start values, option parser reset.
ParseResult parse(std::vector<std::string> words, bool emmcBoot = false) {
    // The volume path, group flag and eMMC flag are globals that options overwrite, so each parse
    // starts from the same values: /volume1, no group update, and the eMMC flag chosen by the
    // caller.
    UPDTSettingCopy(gszVolumePath, sizeof(gszVolumePath), "/volume1");
    gGroupUpdate = 0;
    gEmmcBoot = emmcBoot ? 1 : 0;
    // The program name goes in as argv[0]; the parser only looks at the words after it.
    words.insert(words.begin(), "updater");
    std::vector<char *> argv;
    for (std::string &word : words) {
        // Points into the strings in words, which must therefore outlive the parse; data() gives
        // the writable char * that argv needs.
        argv.push_back(word.data());
    }
    // The vector ends with a null pointer like a real argv, but argc below counts only the words.
    argv.push_back(nullptr);
    // Setting optind to 0 makes glibc's getopt start over completely, so state left by the
    // previous parse is dropped.
    optind = 0;
    ParseResult result{};
    result.outcome = UPDTParseOptions(static_cast<int>(words.size()), argv.data(), &result.options);
    return result;
}

TEST(CommandLine, DiskCheckWinsOverConfiguration) {
    // -d gives disk-check mode even when -c comes first, and its value also becomes the volume
    // path.
    ParseResult r = parse({"-c", "all", "-d", "/volumeUSB1/usbshare"});
    EXPECT_EQ(r.outcome, UpdtParseOutcome::Run);
    EXPECT_EQ(r.options.mode, UpdtMode::DiskCheck);
    EXPECT_STREQ(gszVolumePath, "/volumeUSB1/usbshare");
    r = parse({"-d", "/volume2", "-c", "all"});
    EXPECT_EQ(r.options.mode, UpdtMode::DiskCheck);
}

TEST(CommandLine, ConfigurationModeKeepsEventAndVersionFile) {
    ParseResult r = parse({"-c", "before_network_start", "-p", "/etc.defaults/VERSION"});
    EXPECT_EQ(r.options.mode, UpdtMode::Config);
    EXPECT_STREQ(r.options.szEvent, "before_network_start");
    EXPECT_STREQ(r.options.szVersionFile, "/etc.defaults/VERSION");
}

TEST(CommandLine, OptionsApplyInCommandLineOrder) {
    // On an eMMC model -g stages into /tmp unless a later -v names a volume.
    EXPECT_STREQ((parse({"-g"}, true), gszVolumePath), "/tmp");
    EXPECT_STREQ((parse({"-g", "-v", "/volume2"}, true), gszVolumePath), "/volume2");
    EXPECT_STREQ((parse({"-v", "/volume2", "-g"}, true), gszVolumePath), "/tmp");
    EXPECT_STREQ((parse({"-g"}, false), gszVolumePath), "/volume1");
    EXPECT_EQ(gGroupUpdate, 1);
}

TEST(CommandLine, RepairAndDecompressFlags) {
    ParseResult r = parse({"-x", "-r", "/volume3"});
    EXPECT_TRUE(r.options.decompress);
    EXPECT_TRUE(r.options.repair);
    EXPECT_EQ(r.options.mode, UpdtMode::Update);
    EXPECT_STREQ(gszVolumePath, "/volume3");
}

TEST(CommandLine, LongValuesAreCut) {
    std::string volume(100, 'v');
    std::string event(100, 'e');
    std::string version(300, 'p');
    ParseResult r = parse({"-v", volume, "-c", event, "-p", version});
    // Long values are cut to their first 31, 63 and 127 characters.
    EXPECT_EQ(std::string(gszVolumePath), volume.substr(0, 31));
    EXPECT_EQ(std::string(r.options.szEvent), event.substr(0, 63));
    EXPECT_EQ(std::string(r.options.szVersionFile), version.substr(0, 127));
}

TEST(CommandLine, HelpAndInvalidOptionsEndTheParse) {
    // Parsing stops at the first -h or bad option, so whichever comes first decides the outcome;
    // -v without a value is also a bad option.
    EXPECT_EQ(parse({"-h", "-z"}).outcome, UpdtParseOutcome::Help);
    EXPECT_EQ(parse({"-z", "-h"}).outcome, UpdtParseOutcome::Invalid);
    EXPECT_EQ(parse({"-v"}).outcome, UpdtParseOutcome::Invalid);
}

} // namespace
