/*
 * Checks the updater's two ways of starting a child program. UPDTExecute hands a command line to
 * the shell; UPDTExecuteArgv starts a program with words given one per argument. Both return 0
 * only when the child exits with status 0, and -1 otherwise: a non-zero status, death by a signal,
 * a missing program or null input. The child's standard input is /dev/null.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "temp_dir.h"
#include "updater_execute.h"

namespace {

// A shell command and the result it must give: 0 or -1.
struct ShellCase {
    const char *command;
    int want;
};

class ExecuteShellTest : public testing::TestWithParam<ShellCase> {};

TEST_P(ExecuteShellTest, OnlyExitStatusZeroSucceeds) {
    EXPECT_EQ(UPDTExecute(GetParam().command), GetParam().want) << GetParam().command;
}

// "false | true" succeeds because a pipeline's status is that of its last command. "read line"
// gets end of input at once from /dev/null and exits non-zero.
INSTANTIATE_TEST_SUITE_P(
    Commands, ExecuteShellTest,
    testing::Values(ShellCase{"true", 0}, ShellCase{"exit 0", 0}, ShellCase{"exit 3", -1},
                    ShellCase{"false | true", 0}, ShellCase{"true && exit 255", -1},
                    // A child ended by a signal did not succeed.
                    ShellCase{"kill -TERM $$", -1}, ShellCase{"kill -KILL $$", -1},
                    // The shell reports a missing program with status 127.
                    ShellCase{"/nonexistent/program", -1},
                    // Standard input is /dev/null, so a reader never waits for a terminal.
                    ShellCase{"test /proc/self/fd/0 -ef /dev/null", 0},
                    ShellCase{"read line", -1}));

// Redirection and pipes work, so the command really goes through a shell.
TEST(ExecuteShell, RunsRedirectionsAndPipes) {
    tarntest::TempDir dir;
    std::string out = dir.file("out");
    std::string command = "printf 'b\\na\\n' | sort > " + out;
    ASSERT_EQ(UPDTExecute(command.c_str()), 0);
    EXPECT_EQ(tarntest::read_file(out), "a\nb\n");
}

TEST(ExecuteShell, NullCommandFails) {
    EXPECT_EQ(UPDTExecute(nullptr), -1);
}

struct ArgvCase {
    std::vector<const char *> words;
    int want;
};

class ExecuteArgvTest : public testing::TestWithParam<ArgvCase> {};

// The null end marker is added here, so the cases list only the words.
TEST_P(ExecuteArgvTest, OnlyExitStatusZeroSucceeds) {
    std::vector<const char *> argv = GetParam().words;
    argv.push_back(nullptr);
    EXPECT_EQ(UPDTExecuteArgv(argv.data()), GetParam().want) << argv[0];
}

// The test rows compare strings that contain blanks, a semicolon and $(x); they are equal only if
// each reached the program as a single argument.
INSTANTIATE_TEST_SUITE_P(
    Programs, ExecuteArgvTest,
    testing::Values(ArgvCase{{"/bin/true"}, 0}, ArgvCase{{"/bin/false"}, -1},
                    ArgvCase{{"/nonexistent/program"}, -1},
                    ArgvCase{{"/bin/sh", "-c", "exit 7"}, -1},
                    ArgvCase{{"/bin/sh", "-c", "kill -SEGV $$"}, -1},
                    // Each word is one argument: blanks and shell signs stay inside it.
                    ArgvCase{{"/usr/bin/test", "a b;c $(x)", "=", "a b;c $(x)"}, 0},
                    ArgvCase{{"/usr/bin/test", "/proc/self/fd/0", "-ef", "/dev/null"}, 0}));

// The file name holds "; touch injected". Run directly, touch creates a file with exactly that
// name; run through a shell, it would also create "injected".
TEST(ExecuteArgv, WordsFromOutsideReachNoShell) {
    tarntest::TempDir dir;
    std::string name = dir.file("x; touch injected");
    const char *argv[] = {"/bin/touch", name.c_str(), nullptr};
    // A shell would create "injected" in its working directory: make that the test directory.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    int result = UPDTExecuteArgv(argv);
    // The old working directory is restored before the checks, so a failed expectation can't leave
    // later tests in the temporary directory.
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(access(name.c_str(), F_OK), 0);
    EXPECT_NE(access(dir.file("injected").c_str(), F_OK), 0);
}

TEST(ExecuteArgv, MissingVectorOrProgramFails) {
    const char *empty[] = {nullptr};
    EXPECT_EQ(UPDTExecuteArgv(nullptr), -1);
    // A vector whose first entry is the null end marker names no program, so it fails just like a
    // null vector.
    EXPECT_EQ(UPDTExecuteArgv(empty), -1);
}

} // namespace
