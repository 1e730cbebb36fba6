/*
 * Checks the filters for lines of a process listing. ps_line_counts keeps lines naming the process
 * but drops a grep for exactly that name. ps_line_pid reads the leading id, giving 0 when there is
 * none. ps_grep_line_selected drops any line containing "grep" and reads at most 1023 bytes.
 * TLIBCPs refuses a null name or buffer and a negative count. TLIBCIsProcAlive answers 0 for a
 * null name.
 */
#include <gtest/gtest.h>

#include <string>

#include "../src/proc_ps_filter.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"

namespace {

// One listing line, the name searched for, whether the line counts, and the id expected from it.
struct PsLineCase {
    const char *line;
    const char *name;
    bool counts;
    int pid;
};

// Lines as the listing prints them: the process id first.
const PsLineCase kPsLines[] = {
    {"  123 root      /usr/sbin/smbd -D\n", "smbd", true, 123},
    {"  124 root      /usr/sbin/nmbd -D\n", "smbd", false, 124},
    {"  456 root      grep smbd\n", "smbd", false, 456},
    {"  457 root      grep 'smbd'\n", "smbd", false, 457},
    // Only a search for exactly this name is left out.
    {"  458 root      grep -w smbd\n", "smbd", true, 458},
    {"  459 root      grep 'smbd\n", "smbd", true, 459},
    {"  460 root      grep smbd-helper\n", "smbd", false, 460},
    {"  461 root      /bin/sh -c ps | grep 'smbd'\n", "smbd", false, 461},
    {"  462 root      vi grep smbd.conf\n", "smbd", false, 462},
    {"   12 root      [kworker/0:1]\n", "kworker", true, 12},
    {"1 root init", "init", true, 1},
    {"  PID USER       COMMAND\n", "smbd", false, 0},
    {"", "smbd", false, 0},
};

// In the table, the name must stand as its own word, so nmbd, smbd-helper and smbd.conf do not
// count. A grep followed directly by the name, bare or in closed single quotes, is left out, while
// grep -w smbd or an unclosed quote still counts. The header and empty lines give id 0.
TEST(PsFilter, CountsLinesWithNameExceptSearchesForIt) {
    for (const PsLineCase &c : kPsLines) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(tarnsdk::ps_line_counts(c.line, c.name), c.counts);
        EXPECT_EQ(tarnsdk::ps_line_pid(c.line), c.pid);
    }
}

TEST(PsFilter, ProcessIdNeedsLeadingDigitsThatFit) {
    // Leading spaces and tabs are skipped. A line that starts with anything other than digits
    // gives 0, as does a number too large for an int.
    EXPECT_EQ(tarnsdk::ps_line_pid("\t 77 x"), 77);
    EXPECT_EQ(tarnsdk::ps_line_pid("x 77"), 0);
    EXPECT_EQ(tarnsdk::ps_line_pid("99999999999 x"), 0);
}

struct PsGrepCase {
    const char *line;
    const char *name;
    bool selected;
};

const PsGrepCase kPsGrepLines[] = {
    {"  123 root      /usr/sbin/smbd -D\n", "smbd", true},
    {"  456 root      grep smbd\n", "smbd", false},
    // Any "grep" leaves the line out, even in another word.
    {"  457 root      /usr/bin/pgrep -f smbd\n", "smbd", false},
    {"  458 root      /usr/sbin/nmbd\n", "smbd", false},
};

TEST(PsGrepFilter, SelectsLinesWithNameAndNoGrep) {
    for (const PsGrepCase &c : kPsGrepLines) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(tarnsdk::ps_grep_line_selected(c.line, c.name), c.selected);
    }
}

TEST(PsGrepFilter, OnlyFirst1023BytesOfTheLineAreRead) {
    // 1019 x's plus "smbd" is 1023 bytes, so the name is fully read. One more x pushes its last
    // letter to byte 1024, and the name is missed.
    std::string within = std::string(1019, 'x') + "smbd";
    std::string beyond = std::string(1020, 'x') + "smbd";
    EXPECT_TRUE(tarnsdk::ps_grep_line_has_name(within, "smbd"));
    EXPECT_FALSE(tarnsdk::ps_grep_line_has_name(beyond, "smbd"));
}

TEST(Ps, BadParameters) {
    int pids[2] = {};
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCPs(nullptr, pids, 2), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCPs("smbd", pids, -1), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCPs("smbd", nullptr, 2), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    TLIBCErrSet(0);
    // TLIBCIsProcAlive answers 0 rather than -1 for a null name, yet it still records the
    // bad-parameter code.
    EXPECT_EQ(TLIBCIsProcAlive(nullptr), 0);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

} // namespace
