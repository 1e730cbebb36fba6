// Sources of the account lines of the name-service switch file, on files in a temporary
// directory.
#include <gtest/gtest.h>
#include <string>

#include "section_test_support.h"
#include "tarnsdk/nsswitch.h"
#include "temp_dir.h"

namespace {

using tarntest::read_file;
using tarntest::write_file;

// A named trace, the source to enable, and the file's text before and after.
struct SourceCase {
    const char *name;
    const char *source;
    std::string before;
    std::string after;
};

TEST(NsswitchSources, TheSourceJoinsTheAccountLinesOnly) {
    const std::string hosts = "hosts: files dns\n";
    // Only the passwd, shadow and group lines change; hosts and "#group" do not. A rewritten line
    // uses one space after the colon. ldap goes at the end, while winbind goes just before an
    // existing ldap, moving it last. A source already present changes nothing.
    const SourceCase cases[] = {
        {"ldap appended", "ldap",
         "# accounts\npasswd: files\nshadow:\tfiles\ngroup: files compat\n" + hosts,
         "# accounts\npasswd: files ldap\nshadow: files ldap\ngroup: files compat ldap\n" + hosts},
        {"winbind before ldap", "winbind", "passwd: files ldap compat\ngroup: files\n" + hosts,
         "passwd: files compat winbind ldap\ngroup: files winbind\n" + hosts},
        {"already on", "ldap", "passwd: files ldap\n#group: files\n" + hosts,
         "passwd: files ldap\n#group: files\n" + hosts},
    };
    for (const SourceCase &c : cases) {
        SCOPED_TRACE(c.name);
        tarntest::TempDir dir;
        const std::string path = dir.file("nsswitch.conf");
        write_file(path, c.before);
        ASSERT_EQ(TARNNsswitchSourceEnable(path.c_str(), c.source), 0);
        EXPECT_EQ(read_file(path), c.after);
        // Only nsswitch.conf remains, so no temporary file is left behind.
        EXPECT_EQ(sectiontest::entries(dir.path()), std::vector<std::string>{"nsswitch.conf"});
    }
}

// A missing file gives -1 with "0x0900". An empty source or a null path also gives -1, and the
// existing file is left as it was.
TEST(NsswitchSources, MissingFileAndBadArgumentsFail) {
    tarntest::TempDir dir;
    const std::string path = dir.file("nsswitch.conf");
    EXPECT_EQ(TARNNsswitchSourceEnable(path.c_str(), "ldap"), -1);
    EXPECT_EQ(sectiontest::error_code(), "0x0900");
    write_file(path, "passwd: files\n");
    EXPECT_EQ(TARNNsswitchSourceEnable(path.c_str(), ""), -1);
    EXPECT_EQ(TARNNsswitchSourceEnable(nullptr, "ldap"), -1);
    EXPECT_EQ(read_file(path), "passwd: files\n");
}

} // namespace
