/*
 * Runs the get_key_value program on the host against a temporary config file and checks its exit
 * status and printed line. The fixture writes each case's text to a per-process file, runs the
 * tool with that file and a key, and removes the file after each test. The table fixes the rules:
 * blanks trimmed outside quotes, one quote pair stripped, the first '=' and the first definition
 * win, lines starting with '#' skipped but not ';', and a matching line with no value exits 1
 * rather than falling through to a later one.
 */
#include "process_run.h"
#include "sim_root.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// One lookup: name becomes the test's suffix, file is the text written to disk, and status and out
// are the expected exit code and standard output.
struct LookupCase {
    const char *name;
    const char *file;
    const char *key;
    int status;
    const char *out;
};

class GetKeyValue : public testing::TestWithParam<LookupCase> {
  protected:
    /* The tool is a plain program: it runs on the host, no appliance needed. */
    tarnsim::ProcessResult lookup(const std::string &contents, const std::string &key) {
        // The temporary stream is destroyed at the end of this statement, so the contents are
        // flushed and closed before the tool reads them.
        std::ofstream(file_) << contents;
        return tarnsim::run_process(
            {(tarnsim::build_dir() / "bin" / "get_key_value").string(), file_, key});
    }

    void TearDown() override { std::filesystem::remove(file_); }

  private:
    // The process id in the name keeps test binaries running side by side from sharing one file;
    // within a process every case reuses it.
    std::string file_ =
        (std::filesystem::temp_directory_path() / ("gkv-" + std::to_string(::getpid()) + ".conf"))
            .string();
};

TEST_P(GetKeyValue, PrintsValueOnFirstLine) {
    const LookupCase &c = GetParam();
    tarnsim::ProcessResult result = lookup(c.file, c.key);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GetKeyValue,
    testing::Values(LookupCase{"quoted", "unique=\"tarnovel_x\"\n", "unique", 0, "tarnovel_x\n"},
                    LookupCase{"plain", "a=1\nsupportraid=yes\n", "supportraid", 0, "yes\n"},
                    LookupCase{"blanks_trimmed", " key \t= v \r\n", "key", 0, "v\n"},
                    LookupCase{"blanks_inside_quotes_kept", "key=\"  v \"\n", "key", 0, "  v \n"},
                    LookupCase{"empty_quotes", "key=\"\"\n", "key", 0, "\n"},
                    LookupCase{"only_one_quote_pair", "key=\"\"v\"\"\n", "key", 0, "\"v\"\n"},
                    LookupCase{"first_equals_splits", "key=a=b\n", "key", 0, "a=b\n"},
                    LookupCase{"quoted_key", "\"key\"=v\n", "key", 0, "v\n"},
                    LookupCase{"first_definition_wins", "key=1\nkey=2\n", "key", 0, "1\n"},
                    LookupCase{"no_final_newline", "key=last", "key", 0, "last\n"},
                    LookupCase{"hash_comment", "#key=1\nkey=2\n", "key", 0, "2\n"},
                    LookupCase{"semicolon_comment", ";key=1\n", "key", 1, ""},
                    LookupCase{"blank_before_hash_is_no_comment", " #key=1\n", "#key", 0, "1\n"},
                    LookupCase{"case_sensitive", "Key=1\n", "key", 1, ""},
                    LookupCase{"prefix_is_no_match", "keyx=1\n", "key", 1, ""},
                    LookupCase{"nothing_after_equals", "key=\nkey=2\n", "key", 1, ""},
                    LookupCase{"no_equals", "key\nkey=2\n", "key", 1, ""},
                    LookupCase{"absent", "a=1\n", "key", 1, ""},
                    LookupCase{"empty_file", "", "key", 1, ""}),
    [](const testing::TestParamInfo<LookupCase> &param) { return std::string(param.param.name); });

// A missing file, and a call given only the file with no key, both exit 1.
TEST(GetKeyValueTool, FailsForUnreadableFileAndBadUsage) {
    std::string tool = (tarnsim::build_dir() / "bin" / "get_key_value").string();
    EXPECT_EQ(tarnsim::run_process({tool, "/nonexistent/tarninfo.conf", "key"}).status, 1);
    EXPECT_EQ(tarnsim::run_process({tool, "/etc/hostname"}).status, 1);
}

} // namespace
