/*
 * Checks parse_size and parse_options, both of which report bad input by throwing SimError.
 */
#include "options.h"
#include "sim_error.h"

#include <gtest/gtest.h>

namespace {

// Suffixes k and K, M and G multiply by 1024, 1024² and 1024³: 64M is 64 << 20 = 67108864 bytes.
TEST(SimSize, SuffixesArePowersOf1024) {
    const std::pair<const char *, std::uint64_t> cases[] = {
        {"512", 512}, {"4k", 4096}, {"4K", 4096}, {"64M", 64ULL << 20}, {"2G", 2ULL << 30}};
    for (const auto &[text, bytes] : cases) {
        EXPECT_EQ(tarnsim::parse_size(text), bytes) << text;
    }
}

TEST(SimSize, RejectsMalformedSizes) {
    // Refused: empty text, zero, a bare suffix, lowercase m, a two-letter suffix, a sign, a
    // fraction, and a count too large to hold.
    for (const char *text : {"", "0", "M", "64m", "64MB", "-1", "1.5G", "99999999999999999999G"}) {
        EXPECT_THROW(tarnsim::parse_size(text), tarnsim::SimError) << text;
    }
}

TEST(SimOptions, ParsesEveryOptionInto) {
    // Each option takes the next argument; --image splits at its first colon so the file keeps :2,
    // --proc at its first '=' so the text keeps 1=2, and --bind's optional third field ro marks it
    // read-only.
    tarnsim::SimOptions options = tarnsim::parse_options(
        {"--root", "r", "--volume", "/volume1:8M", "--image", "/dev/md0:/x/img:2", "--proc",
         "sys/kernel/tarn_dyn_module=1=2", "--bind", "/h:/a:ro", "--bind", "/h2:/b", "--cwd",
         "/tmp", "--env", "A=b=c", "--", "cmd", "--root"});
    EXPECT_EQ(options.root, "r");
    EXPECT_EQ(options.volumes.at(0).path, "/volume1");
    EXPECT_EQ(options.volumes.at(0).bytes, 8U << 20);
    EXPECT_EQ(options.images.at(0).device, "/dev/md0");
    EXPECT_EQ(options.images.at(0).file, "/x/img:2");
    EXPECT_EQ(options.procEntries.at(0).relative, "sys/kernel/tarn_dyn_module");
    EXPECT_EQ(options.procEntries.at(0).text, "1=2");
    EXPECT_TRUE(options.binds.at(0).readOnly);
    EXPECT_EQ(options.binds.at(0).path, "/a");
    EXPECT_FALSE(options.binds.at(1).readOnly);
    EXPECT_EQ(options.cwd, "/tmp");
    EXPECT_EQ(options.env, std::vector<std::string>{"A=b=c"});
    // Everything after -- is the command, even text that looks like an option.
    EXPECT_EQ(options.command, (std::vector<std::string>{"cmd", "--root"}));
}

TEST(SimOptions, RejectsUnsafeOrIncompleteCommandLines) {
    // Covers a missing root or command, appliance paths that are relative or climb with .., a proc
    // entry that is absolute or climbs, an env entry with no name, an image with no file, an
    // unknown option, and --root with no value.
    const std::vector<std::vector<std::string>> cases = {
        {"--", "cmd"},                                        /* no root */
        {"--root", "r"},                                      /* no command */
        {"--root", "r", "--"},                                /* empty command */
        {"--root", "r", "--volume", "volume1:8M", "--", "c"}, /* relative appliance path */
        {"--root", "r", "--volume", "/a/../../b:8M", "--", "c"},
        {"--root", "r", "--proc", "../etc/passwd=x", "--", "c"},
        {"--root", "r", "--proc", "/abs=x", "--", "c"},
        {"--root", "r", "--env", "=x", "--", "c"},
        {"--root", "r", "--image", "/dev/md0", "--", "c"},
        {"--root", "r", "--frobnicate", "--", "c"},
        {"--root"},
    };
    for (const auto &args : cases) {
        EXPECT_THROW(tarnsim::parse_options(args), tarnsim::SimError)
            << testing::PrintToString(args);
    }
}

} // namespace
