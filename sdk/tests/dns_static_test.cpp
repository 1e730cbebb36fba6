// The static name-server list: the file in a temporary directory, and the whole operation in
// a child process chrooted into a directory that stands for the appliance's root.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../src/dns_static.h"
#include "section_test_support.h"
#include "tarnsdk/dns.h"
#include "temp_dir.h"

namespace {

using sectiontest::error_code;
using tarntest::read_file;
using tarntest::write_file;

// Each test gets a fresh temporary directory. path_ can use dir_ because members are initialised
// in declaration order.
class DnsStaticTest : public ::testing::Test {
  protected:
    /* 0, or the error code. */
    std::string write(const std::vector<const char *> &servers) {
        // The result is turned into a string so that one EXPECT_EQ can compare success and each
        // error code alike. error_code is read right after the failing call.
        return tarnsdk::dns_write_static_at(path_.c_str(), servers.data(),
                                            static_cast<int>(servers.size())) == 0
                   ? "0"
                   : error_code();
    }
    // The directory listing is used to check that only the target file remains beside it after
    // each write.
    std::vector<std::string> names() const { return sectiontest::entries(dir_.path()); }

    tarntest::TempDir dir_;
    std::string path_ = dir_.file("resolv.conf.static");
};

TEST_F(DnsStaticTest, WritesOneLinePerServer) {
    // Existing lines, including the search line, are dropped. The file holds only the given
    // servers, one tab-separated nameserver line each, in the given order.
    write_file(path_, "nameserver\t192.0.2.1\nsearch example.com\n");
    ASSERT_EQ("0", write({"10.0.0.53", "2001:db8::35", "::ffff:10.0.0.1"}));
    EXPECT_EQ("nameserver\t10.0.0.53\nnameserver\t2001:db8::35\nnameserver\t::ffff:10.0.0.1\n",
              read_file(path_));
    EXPECT_EQ(std::vector<std::string>{"resolv.conf.static"}, names());
}

TEST_F(DnsStaticTest, CreatesAMissingFile) {
    ASSERT_EQ("0", write({"10.0.0.53"}));
    EXPECT_EQ("nameserver\t10.0.0.53\n", read_file(path_));
    struct stat status {};
    ASSERT_EQ(0, stat(path_.c_str(), &status));
    // A newly created file gets mode 0644. The mask 07777 removes the file-type bits before the
    // comparison.
    EXPECT_EQ(0644u, status.st_mode & 07777);
}

TEST_F(DnsStaticTest, ReplacesTheFileKeepingItsMode) {
    write_file(path_, "nameserver\t192.0.2.1\n");
    ASSERT_EQ(0, chmod(path_.c_str(), 0600));
    ino_t before = sectiontest::inode_of(path_);
    ASSERT_EQ("0", write({"10.0.0.53"}));
    struct stat status {};
    ASSERT_EQ(0, stat(path_.c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 07777);
    // A different inode shows that the file was replaced by a new one rather than rewritten in
    // place, yet the 0600 mode carries over.
    EXPECT_NE(before, status.st_ino);
}

TEST_F(DnsStaticTest, AnyServerThatIsNoAddressChangesNothing) {
    // Each list fails with the bad-parameter code 0x0D00 as soon as one entry is not an IPv4 or
    // IPv6 address. The cases are partial or out-of-range numbers, stray whitespace, a host name,
    // a newline that would add a line, a null entry, a bad entry after a good one, and an empty
    // list.
    const std::vector<std::vector<const char *>> cases = {
        {"10.0.0"},
        {"10.0.0.256"},
        {"2001:db8::g"},
        {""},
        {"10.0.0.53 "},
        {"ns1.example.com"},
        {"10.0.0.53\nnameserver\t203.0.113.9"},
        {nullptr},
        {"10.0.0.53", "bad"},
        {},
    };
    write_file(path_, "nameserver\t192.0.2.1\n");
    for (const auto &servers : cases) {
        EXPECT_EQ("0x0D00", write(servers)) << servers.size();
        EXPECT_EQ("nameserver\t192.0.2.1\n", read_file(path_));
        EXPECT_EQ(std::vector<std::string>{"resolv.conf.static"}, names());
    }
}

TEST_F(DnsStaticTest, ATargetThatCannotBeReplacedFails) {
    // A directory at the target path cannot be replaced by a file, so the write fails and the
    // directory stays as the only entry.
    std::filesystem::create_directory(path_);
    EXPECT_EQ("0x0900", write({"10.0.0.53"}));
    EXPECT_EQ(std::vector<std::string>{"resolv.conf.static"}, names());
}

/* Runs TARNDnsStaticSet chrooted into root; its result, or 99 when the child could not run. */
int dns_static_set_in(const std::filesystem::path &root, const std::vector<const char *> &servers) {
    // Forking confines chroot to the child. The exit code carries the result back: 0 for success,
    // 1 for failure, and 99 when chroot or chdir failed.
    pid_t pid = fork();
    if (pid == 0) {
        // chdir("/") after chroot moves the working directory into the new root, so relative paths
        // also resolve inside it.
        if (chroot(root.c_str()) != 0 || chdir("/") != 0) {
            _exit(99);
        }
        _exit(TARNDnsStaticSet(servers.data(), static_cast<int>(servers.size())) == 0 ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all give 99, which no test
    // expects.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return 99;
    }
    return WEXITSTATUS(status);
}

class DnsApplianceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // chroot needs root, so runs under any other user skip these tests.
        if (geteuid() != 0) {
            GTEST_SKIP() << "the appliance root needs chroot";
        }
        std::filesystem::create_directory(root_.path() / "etc");
        std::filesystem::create_directory(root_.path() / "tmp");
        // The settings start in dhcp mode so that each test can see whether the mode changed.
        write_file(settings(), "hostname=\"nas\"\ndnsmode=\"dhcp\"\n");
    }
    std::string settings() const { return root_.file("etc/tarninfo.conf"); }
    std::string servers() const { return root_.file("etc/resolv.conf.static"); }

    tarntest::TempDir root_;
};

TEST_F(DnsApplianceTest, SetWritesTheServersThenSwitchesToStatic) {
    // Success writes the server file and changes only dnsmode in the settings, leaving hostname
    // and the line order as they were.
    ASSERT_EQ(0, dns_static_set_in(root_.path(), {"10.0.0.53"}));
    EXPECT_EQ("nameserver\t10.0.0.53\n", read_file(servers()));
    EXPECT_EQ("hostname=\"nas\"\ndnsmode=\"static\"\n", read_file(settings()));
}

TEST_F(DnsApplianceTest, ARefusedServerKeepsTheMode) {
    // A refused list creates no server file and leaves dnsmode at dhcp.
    ASSERT_EQ(1, dns_static_set_in(root_.path(), {"not-an-address"}));
    EXPECT_FALSE(std::filesystem::exists(servers()));
    EXPECT_EQ("hostname=\"nas\"\ndnsmode=\"dhcp\"\n", read_file(settings()));
}

} // namespace
