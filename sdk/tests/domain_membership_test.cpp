// Domain membership and leaving a domain, on a file service settings file in a temporary
// directory.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../src/domain_conf.h"
#include "section_test_support.h"
#include "tarnsdk/domain.h"

namespace {

using sectiontest::error_code;

// These settings are already in ads mode, with a workgroup, a realm and a share section, so tests
// can check that a join touches only the global section.
constexpr const char *kAdsMember = "[global]\n"
                                   "\tsecurity=ads\n"
                                   "\tworkgroup=CORP\n"
                                   "\trealm=CORP.EXAMPLE.COM\n"
                                   "\tserver string=nas\n"
                                   "[Public]\n"
                                   "\tpath=/volume1/Public\n";

// file writes the given settings text to path_; the tests then query or join against that file.
class DomainTest : public sectiontest::SectionFileTest {
  protected:
    /* The membership flag, or the error code. */
    std::string member(const std::string &conf) {
        // Writing conf first means each call starts from that text alone.
        file(conf);
        TARN_WINI wini{};
        if (tarnsdk::domain_query_at(path_.c_str(), &wini) != 0) {
            return error_code();
        }
        // The flag is printed as "0" or "1" so that one string can be compared with expected flags
        // and error codes alike.
        return std::to_string(wini.isDomainMember);
    }
    /* 0, or the error code. */
    std::string join(const char *workgroup, const char *account, const char *password) {
        return tarnsdk::domain_join_at(path_.c_str(), workgroup, account, password) == 0
                   ? "0"
                   : error_code();
    }
};

TEST_F(DomainTest, MembershipFollowsSecurityWorkgroupAndRealm) {
    // ads needs both workgroup and realm, while domain needs only workgroup. The security value
    // matches in any case, user never counts, and a missing security line counts as not a member.
    // A later section does not hide the global one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"security=ads\nworkgroup=CORP\nrealm=CORP.EXAMPLE.COM\n", "1"},
        {"security=ads\nworkgroup=CORP\n", "0"},
        {"security=ads\nrealm=CORP.EXAMPLE.COM\n", "0"},
        {"security=domain\nworkgroup=CORP\n", "1"},
        {"security=DOMAIN\nworkgroup=CORP\n", "1"},
        {"security=domain\n", "0"},
        {"security=user\nworkgroup=CORP\nrealm=CORP.EXAMPLE.COM\n", "0"},
        {"workgroup=CORP\n", "0"},
        {"security=ads\nworkgroup=CORP\nrealm=CORP.EXAMPLE.COM\n[Public]\n", "1"},
    };
    for (const auto &[global, expected] : cases) {
        EXPECT_EQ(expected, member("[global]\n" + global)) << global;
    }
}

TEST_F(DomainTest, QueryFillsTheRecord) {
    file(kAdsMember);
    TARN_WINI wini{};
    ASSERT_EQ(0, tarnsdk::domain_query_at(path_.c_str(), &wini));
    EXPECT_STREQ("ads", wini.szSecurity);
    EXPECT_STREQ("CORP", wini.szWorkgroup);
    EXPECT_STREQ("CORP.EXAMPLE.COM", wini.szRealm);
    EXPECT_EQ(1, wini.isDomainMember);
}

TEST_F(DomainTest, QueryFailsWhenTheSettingsCannotBeRead) {
    // A file without a global section and a 64-character workgroup each fail with their own code.
    // A missing file gives -1.
    EXPECT_EQ("0x2200", member("[Public]\n\tpath=/volume1/Public\n"));
    EXPECT_EQ("0x0100",
              member("[global]\nsecurity=domain\nworkgroup=" + std::string(64, 'W') + "\n"));
    TARN_WINI wini{};
    EXPECT_EQ(-1, tarnsdk::domain_query_at(dir_.file("missing").c_str(), &wini));
    EXPECT_EQ("0x0900", error_code());
}

TEST_F(DomainTest, JoiningTheWorkgroupLeavesTheDomain) {
    file(kAdsMember);
    // Joining the default workgroup with an empty account and password sets security to user and
    // the workgroup to "WorkGroup". It removes realm and keeps server string and the Public share
    // unchanged.
    ASSERT_EQ("0", join(TARN_DEFAULT_WORKGROUP, "", ""));
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"security", "user"}, {"workgroup", "WorkGroup"}, {"server string", "nas"}}),
              section("global"));
    EXPECT_EQ((std::map<std::string, std::string>{{"path", "/volume1/Public"}}), section("Public"));
    TARN_WINI wini{};
    ASSERT_EQ(0, tarnsdk::domain_query_at(path_.c_str(), &wini));
    EXPECT_EQ(0, wini.isDomainMember);
    expect_alone();
}

TEST_F(DomainTest, NullAccountAndPasswordCountAsEmpty) {
    file(kAdsMember);
    // A null account and password are taken as empty, so the join succeeds and writes the
    // workgroup.
    ASSERT_EQ("0", join("OFFICE", nullptr, nullptr));
    EXPECT_EQ("OFFICE", value("global", "workgroup"));
}

TEST_F(DomainTest, RefusedJoinsLeaveTheFileAlone) {
    struct Case {
        const char *workgroup;
        const char *account;
        const char *password;
        const char *code;
    };
    // The refused joins are an account without a password or a password without an account, an
    // empty or null workgroup, a 16-character workgroup, and a workgroup containing a newline that
    // would add a line. Each gives the bad-parameter code and leaves the file byte for byte as it
    // was.
    const std::vector<Case> cases = {
        {"CORP", "admin", "", "0x0D00"},
        {"CORP", "", "secret", "0x0D00"},
        {"", "", "", "0x0D00"},
        {nullptr, "", "", "0x0D00"},
        {"SIXTEEN_LETTERS_", "", "", "0x0D00"},
        {"WG\nrealm=X", "", "", "0x0D00"},
    };
    for (const Case &c : cases) {
        // The file is rewritten on each round so that one case cannot affect the next.
        file(kAdsMember);
        EXPECT_EQ(c.code, join(c.workgroup, c.account, c.password))
            << (c.workgroup != nullptr ? c.workgroup : "(null)");
        EXPECT_EQ(kAdsMember, contents());
        expect_alone();
    }
}

TEST_F(DomainTest, JoinNeedsTheGlobalSection) {
    file("[Public]\n\tpath=/volume1/Public\n");
    // Without a global section the join fails with the same code the query gives, and nothing is
    // written.
    EXPECT_EQ("0x2200", join(TARN_DEFAULT_WORKGROUP, "", ""));
    EXPECT_EQ("[Public]\n\tpath=/volume1/Public\n", contents());
}

} // namespace
