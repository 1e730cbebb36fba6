// The process lookups inside the emulated appliance, against its own "/bin/ps": the processes
// are found by name with their ids, and the name never reaches a shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "sim_root.h"

namespace {

class PsLookup : public testing::Test {
  protected:
    void SetUp() override {
        tarnsim::require_root();
        if (!IsSkipped()) {
            root_.install(tarnsim::build_dir() / "bin/sdk_ps_probe", "/bin/sdk_ps_probe");
        }
    }

    /* Two sleepers, the lookup of name with room for capacity ids, the sleepers' ids. The name
     * comes from a file: no command line but the sleepers' may contain it. */
    tarnsim::RunResult look_up(const std::string &name, int capacity) const {
        root_.write("/tmp/name", name + "\n");
        const std::string started =
            "n=4242; sleep $n & a=$!; sleep $n & b=$!; "
            "until [ \"$(cat /proc/$a/comm)$(cat /proc/$b/comm)\" = sleepsleep ]; do :; done; ";
        return root_.run({"/bin/sh", "-c",
                          started + "echo \"$a,$b\"; sdk_ps_probe " + std::to_string(capacity) +
                              " </tmp/name; kill $a $b"});
    }

    tarnsim::SimRoot root_;
};

TEST_F(PsLookup, FindsEveryProcessWithTheNameAndStoresTheFirstIds) {
    for (int capacity : {8, 1}) {
        SCOPED_TRACE(capacity);
        tarnsim::RunResult r = look_up("sleep 4242", capacity);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::smatch ids;
        ASSERT_TRUE(std::regex_search(r.out, ids, std::regex(R"(^(\d+),(\d+)\n)")));
        const std::string stored = capacity == 1 ? ids[1].str() : ids[1].str() + "," + ids[2].str();
        EXPECT_EQ(r.out.substr(ids.length()), "count=2 pids=" + stored + "\nalive=1 grep=1\n");
    }
    // The listings were read from temporary files that are gone.
    for (const auto &entry : std::filesystem::directory_iterator(root_.host("/tmp"))) {
        EXPECT_EQ(entry.path().filename().string().rfind("tempTLIBCPs", 0), std::string::npos)
            << entry.path();
    }
}

TEST_F(PsLookup, NameThatNoProcessHasIsNotFound) {
    tarnsim::RunResult r = look_up("sleep 4243", 8);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\ncount=0 pids=\nalive=0 grep=0\n$")))
        << r.out;
}

// Shell words in the name are only text to look for.
TEST_F(PsLookup, ShellWordsInTheNameAreNotRun) {
    tarnsim::RunResult r = look_up("sleep; touch /tmp/ran", 8);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\ncount=0 pids=\nalive=0 grep=0\n$")))
        << r.out;
    EXPECT_FALSE(root_.exists("/tmp/ran"));
}

} // namespace
