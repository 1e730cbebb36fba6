/* Running commands: exit status, the user space of the appliance and its own tools. */
#include "sim_test_fixture.h"

#include <gmock/gmock.h>

#include <map>
#include <regex>
#include <sstream>

namespace {

using testing::HasSubstr;

// Pairs an argument vector with the exit status that root.run must report for it.
struct StatusCase {
    std::vector<std::string> argv;
    int status;
};

// Normal exits pass through unchanged, death by signal N gives 128+N (KILL 9 gives 137, TERM 15
// gives 143, SEGV 11 gives 139), a missing program gives 127 and a file that cannot be executed
// gives 126.
TEST_F(SimTest, ReturnsTheCommandsExitStatusOr128PlusSignal) {
    // Mode 0644 leaves the script without an execute bit, so running it must give 126 even though
    // it starts with a valid interpreter line.
    root.write("/etc/not-executable", "#!/bin/sh\n", 0644);
    const StatusCase cases[] = {
        {{"/bin/true"}, 0},
        {{"/bin/sh", "-c", "exit 3"}, 3},
        {{"/bin/sh", "-c", "exit 125"}, 125},
        {{"/bin/sh", "-c", "kill -KILL $$"}, 128 + 9},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + 15},
        {{"/bin/sh", "-c", "kill -SEGV $$"}, 128 + 11},
        {{"/no/such/program"}, 127},
        {{"/etc/not-executable"}, 126},
    };
    for (const StatusCase &c : cases) {
        // All cases share one assertion, so the argument vector is printed to name the case that
        // failed.
        EXPECT_EQ(root.run(c.argv).status, c.status) << testing::PrintToString(c.argv);
    }
}

TEST_F(SimTest, SetupFailureIs125AndTheCommandDoesNotRun) {
    tarnsim::RunResult result =
        root.run({"/bin/sh", "-c", "echo ran > /tmp/ran"}, {.cwd = "/no/such/dir", .env = {}});
    // A command's own "exit 125" also gives 125, so the status alone proves nothing; the missing
    // /tmp/ran below shows that the shell never ran.
    EXPECT_EQ(result.status, 125);
    EXPECT_THAT(result.err, HasSubstr("/no/such/dir"));
    EXPECT_FALSE(root.exists("/tmp/ran"));
}

TEST_F(SimTest, CapturesStandardOutputAndErrorSeparately) {
    tarnsim::RunResult result = root.run({"/bin/sh", "-c", "echo out; echo err >&2"});
    EXPECT_EQ(result.out, "out\n");
    EXPECT_EQ(result.err, "err\n");
}

TEST_F(SimTest, KeepsFilesTheCallerPutInPlaceOfBusyBoxApplets) {
    // Replaces the BusyBox ls in the root. The run must execute this script, and cat must read the
    // script back, so the file is not overwritten by the applet.
    root.write("/bin/ls", "#!/bin/sh\necho caller\n", 0755);
    EXPECT_EQ(root.run({"/bin/ls"}).out, "caller\n");
    EXPECT_EQ(root.run({"/bin/cat", "/bin/ls"}).out, "#!/bin/sh\necho caller\n");
}

TEST_F(SimTest, RunsDynamicallyLinkedProgramsOfTheBuild) {
    // The shell finds this dynamically linked program of the build by the bare name gkv, so
    // /usr/tarn/bin must be on the command search path inside the root.
    root.install(bin("get_key_value"), "/usr/tarn/bin/gkv");
    root.write("/etc.defaults/tarninfo.conf", "supportraid=\"yes\"\n");
    tarnsim::RunResult result =
        root.run({"/bin/sh", "-c", "gkv /etc.defaults/tarninfo.conf supportraid"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "yes\n");
}

// Nothing is installed here: /bin/get_key_value must already exist in a fresh root. Only the value
// of supportraid is printed, without its quotes.
TEST_F(SimTest, ProvidesGetKeyValueAsApplianceTool) {
    root.write("/etc.defaults/tarninfo.conf", "unique=\"tarnovel_x\"\nsupportraid=\"yes\"\n");
    tarnsim::RunResult result =
        root.run({"/bin/sh", "-c", "/bin/get_key_value /etc.defaults/tarninfo.conf supportraid"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "yes\n");
}

// The parameter is the option string given to ps; an empty string means ps without options.
class SimPs : public SimTest, public testing::WithParamInterface<std::string> {};

TEST_P(SimPs, ListsTheApplianceProcessesWithTheirIdFirst) {
    const std::string ps = GetParam().empty() ? "/bin/ps" : "/bin/ps " + GetParam();
    /* ps runs once the background child has become "sleep". */
    tarnsim::RunResult result =
        root.run({"/bin/sh", "-c",
                  "sleep 30 & echo $!; until [ \"$(cat /proc/$!/comm)\" = sleep ]; do :; done; " +
                      ps + "; kill $!"});
    // A failed run has nothing worth parsing, so the test stops here.
    ASSERT_EQ(result.status, 0) << result.err;

    std::istringstream lines(result.out);
    std::string sleeper;
    // The first output line is the background pid printed by "echo $!".
    std::getline(lines, sleeper);
    // Blanks, the pid, one column of non-blank text, then the command: "  42 root   sleep 30"
    // gives "42" and "sleep 30".
    const std::regex pidFirst(R"(^ *([0-9]+) +\S+ +(.*)$)");
    std::map<std::string, std::string> commands;
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        // Any line of another shape fails the test, so a header line in the ps output would fail
        // it too.
        ASSERT_TRUE(std::regex_match(line, match, pidFirst)) << line;
        commands[match[1]] = match[2];
    }
    // operator[] inserts an empty string for a missing pid, so a sleeper that is not listed fails
    // as a mismatch against "".
    EXPECT_EQ(commands[sleeper], "sleep 30");
    EXPECT_EQ(commands["1"], "init");
    // ps must list itself with exactly the command line it was started with, for example "/bin/ps
    // -Iwww".
    EXPECT_THAT(commands, testing::Contains(testing::Pair(testing::_, ps)));
}

INSTANTIATE_TEST_SUITE_P(Options, SimPs, testing::Values("", "-I", "-Iwww"));

TEST_F(SimTest, PsCutsLinesAt80ColumnsUnlessWide) {
    // Two hundred characters make the inner shell's command line far longer than 80 columns.
    const std::string marker(200, 'x');
    /* The inner shell's line is found by its id: a child it forks for sleep carries the same
       command line until it execs. */
    tarnsim::RunResult result = root.run(
        {"/bin/sh", "-c",
         "sh -c 'echo $$ >/tmp/pid; sleep 30; true' " + marker +
             " & until [ -s /tmp/pid ]; do :; done; cat /tmp/pid; /bin/ps -I; /bin/ps -Iwww; "
             "kill $!"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out);
    std::string pid;
    std::getline(lines, pid);
    // Matches only lines that start with the inner shell's pid followed by a blank. The pid comes
    // from /tmp/pid, which the outer shell waits for with -s before it runs ps.
    const std::regex innerShell("^ *" + pid + " .*");
    std::vector<std::size_t> widths;
    std::string line;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, innerShell)) {
            widths.push_back(line.size());
        }
    }
    // There must be exactly one such line per ps run: the first from -I, the second from -Iwww.
    ASSERT_EQ(widths.size(), 2U) << result.out;
    // Under -I the line is cut to exactly 80 characters; under -Iwww it must hold the whole
    // marker.
    EXPECT_EQ(widths[0], 80U);
    EXPECT_GT(widths[1], marker.size());
}

TEST_F(SimTest, PsRejectsOtherOptions) {
    // Options other than those tested above end with status 1.
    EXPECT_EQ(root.run({"/bin/ps", "-ef"}).status, 1);
}

} // namespace
