// Output files of the outside tools are work files in "/tmp": they are written only as files of
// our own, emptied or appended to as asked, and never through a link.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "flash_command.h"
#include "temp_dir.h"

namespace {

const char *const kEcho[] = {"/bin/echo", "new", nullptr};

struct OutputCase {
    const char *name;
    bool existing;
    bool append;
    const char *expected;
};

class CommandOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(CommandOutput, GoesIntoAFileOfOurOwn) {
    const OutputCase &c = GetParam();
    tarntest::TempDir dir;
    const std::string path = dir.file("work.tmp");
    if (c.existing) {
        tarntest::write_file(path, "old\n");
    }

    EXPECT_EQ(updt::run_command_to_file(kEcho, path.c_str(), c.append), 0);

    EXPECT_EQ(tarntest::read_file(path), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandOutput,
    testing::Values(OutputCase{"MissingIsCreated", false, false, "new\n"},
                    OutputCase{"ExistingIsEmptiedFirst", true, false, "new\n"},
                    OutputCase{"ExistingIsAppendedTo", true, true, "old\nnew\n"}),
    [](const testing::TestParamInfo<OutputCase> &c) { return std::string(c.param.name); });

TEST(CommandOutput, LinkIsRefusedAndTheToolNotRun) {
    tarntest::TempDir dir;
    const std::string path = dir.file("work.tmp"), target = dir.file("settings");
    tarntest::write_file(target, "key=\"value\"\n");
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);

    EXPECT_EQ(updt::run_command_to_file(kEcho, path.c_str(), true), updt::kFlashCommandNotRun);

    EXPECT_EQ(tarntest::read_file(target), "key=\"value\"\n");
}

} // namespace
