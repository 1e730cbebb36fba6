/*
 * Tests the saved-network file. TARNWirelessConfSet writes one section per BSSID, and ConfGet
 * reads it back. ConfEnum lists sections in file order, ConfEnumByAtime lists them newest first,
 * and the wifictl tool prints them. SetUp deletes the file before every test, and Section produces
 * the text of one section, so tests can lay out a file by hand. Enumerations return a circular
 * list whose records TakeEssids reads and frees.
 */
#include "modem_appliance.h"
#include "private_appliance.h"
#include "wifi_log.h"

#include "tarnwireless/wifi_list.h"
#include "tarnwireless/wifi_net.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using tarnwireless_test::InPrivateAppliance;
using tarnwireless_test::ReadFile;
using tarnwireless_test::SyslogWith;
using tarnwireless_test::TakeSyslog;
using tarnwireless_test::WriteFile;

// The missing-file log names /usr/tarn/etc/wireless.conf, which is why SetUp creates that
// directory.
constexpr const char *kFile = TARN_WIRELESS_CONF_FILE;

// A section is a "[BSSID]" header followed by tab-indented KEY=VALUE lines. ACCESS_TIME drives the
// newest-first order.
std::string Section(const char *bssid, const char *essid, const char *atime) {
    return std::string("[") + bssid + "]\n\tKEY=secret\n\tIPADDR=DHCP\n\tESSID=" + essid +
           "\n\tBSSID=" + bssid + "\n\tMODE=Managed\n\tACCESS_TIME=" + atime +
           "\n\tAUTH=WPA2PSK\n\tENCRYPT=AES\n";
}

/* The ESSIDs of a list of saved networks, which is freed. */
std::vector<std::string> TakeEssids(TARN_WIRELESS_LINKS &head) {
    std::vector<std::string> essids;
    // The list is circular. The walk starts at head.next and stops on returning to the head, which
    // is owned by the caller and never freed.
    for (TARN_WIRELESS_LINKS *links = head.next; links != &head;) {
        // The next pointer is saved before free, because freeing the record also frees the link
        // embedded in it.
        TARN_WIRELESS_LINKS *next = links->next;
        auto *conf = tarnwireless::wifi::RecordOf<TARN_WIRELESS_CONF>(links);
        essids.emplace_back(conf->network.szEssid);
        std::free(conf);
        links = next;
    }
    return essids;
}

// Skips outside the emulated appliance. Otherwise it starts each test with no saved-network file.
class SavedNetworks : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!InPrivateAppliance()) {
            GTEST_SKIP() << "needs the emulated appliance";
        }
        std::filesystem::create_directories("/usr/tarn/etc");
        std::filesystem::remove(kFile);
        TakeSyslog();
    }
};

// Round trip. The header BSSID is written in upper case, encrypt 12 is written as "TKIP AES", and
// auth 8 as "WPA2EAP" with a USER line. The file is mode 0600 because it holds the key. Quotes in
// the key and the non-ASCII byte 0xe9 in the ESSID come back unchanged, and ConfSet stamps a
// positive access time.
TEST_F(SavedNetworks, SavedNetworkReadsBackFromAPrivateFile) {
    TARN_WIRELESS_CONF conf{};
    std::strcpy(conf.szKey, "pass \"with\" quotes");
    std::strcpy(conf.szAddress, "DHCP");
    std::strcpy(conf.network.szEssid, "Caf\xe9 \"Net\"");
    ASSERT_EQ(TARNWirelessBssidParse("00:11:22:aa:bb:cc", conf.network.bssid), 0);
    conf.network.opmode = 2;
    conf.network.auth = 8;
    conf.network.encrypt = 12;
    std::strcpy(conf.szUser, "alice");
    ASSERT_EQ(TARNWirelessConfSet(&conf), 0) << TakeSyslog();
    struct stat info {};
    ASSERT_EQ(stat(kFile, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = ReadFile(kFile);
    EXPECT_NE(text.find("[00:11:22:AA:BB:CC]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tENCRYPT=TKIP AES\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tAUTH=WPA2EAP\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tUSER=alice\n"), std::string::npos) << text;

    TARN_WIRELESS_CONF read;
    ASSERT_EQ(TARNWirelessConfGet("00:11:22:AA:BB:CC", &read), 0);
    EXPECT_STREQ(read.szKey, conf.szKey);
    EXPECT_STREQ(read.network.szEssid, conf.network.szEssid);
    EXPECT_EQ(std::memcmp(read.network.bssid, conf.network.bssid, 6), 0);
    EXPECT_EQ(read.network.opmode, 2);
    EXPECT_EQ(read.network.auth, 8);
    EXPECT_EQ(read.network.encrypt, 12);
    EXPECT_STREQ(read.szUser, "alice");
    EXPECT_GT(read.accessTime, 0);

    // Saving again replaces the section; a WPA-PSK network gets no USER key.
    conf.network.auth = 5;
    ASSERT_EQ(TARNWirelessConfSet(&conf), 0) << TakeSyslog();
    const std::string again = ReadFile(kFile);
    // find equal to rfind means the header appears exactly once.
    EXPECT_EQ(again.find("[00:11:22:AA:BB:CC]"), again.rfind("[00:11:22:AA:BB:CC]")) << again;
    EXPECT_EQ(again.find("USER="), std::string::npos) << again;
}

// The key "a\n[X]" would start a new section if it were written. It is refused with -1, and the
// file stays byte for byte as it was.
TEST_F(SavedNetworks, LineBreakInAValueIsRefused) {
    WriteFile(kFile, Section("00:11:22:33:44:55", "Home", "100"));
    TARN_WIRELESS_CONF conf{};
    ASSERT_EQ(TARNWirelessBssidParse("00:11:22:33:44:55", conf.network.bssid), 0);
    std::strcpy(conf.szKey, "a\n[X]");
    EXPECT_EQ(TARNWirelessConfSet(&conf), -1);
    EXPECT_EQ(ReadFile(kFile), Section("00:11:22:33:44:55", "Home", "100"));
}

// File order is old, newA, newB, mid, and the bare [..03] section with no keys is dropped. By
// access time the order is 300, 300, 200, 100, and the two entries at 300 keep file order: newA
// before newB.
TEST_F(SavedNetworks, EnumerationsInFileAndTimeOrder) {
    WriteFile(kFile, Section("00:00:00:00:00:01", "old", "100") +
                         Section("00:00:00:00:00:02", "newA", "300") + "[00:00:00:00:00:03]\n" +
                         Section("00:00:00:00:00:04", "newB", "300") +
                         Section("00:00:00:00:00:05", "mid", "200"));
    TARN_WIRELESS_LINKS head;
    ASSERT_EQ(TARNWirelessConfEnum(&head), 0);
    EXPECT_EQ(TakeEssids(head), (std::vector<std::string>{"old", "newA", "newB", "mid"}))
        << "the empty section is dropped";
    ASSERT_EQ(TARNWirelessConfEnumByAtime(&head), 0);
    EXPECT_EQ(TakeEssids(head), (std::vector<std::string>{"newA", "newB", "mid", "old"}));
}

// A missing file makes ConfGet fail but ConfEnum succeed with an empty list, because ConfEnum sets
// up the head itself. An absent section fails with a log naming the BSSID. The log text is matched
// with its spelling as the code prints it.
TEST_F(SavedNetworks, MissingFileOrSection) {
    TARN_WIRELESS_CONF read;
    EXPECT_EQ(TARNWirelessConfGet("00:11:22:33:44:55", &read), -1);
    EXPECT_NE(SyslogWith("doen't exist").find("Configuration /usr/tarn/etc/wireless.conf doen't"),
              std::string::npos);
    TARN_WIRELESS_LINKS head;
    EXPECT_EQ(TARNWirelessConfEnum(&head), 0);
    EXPECT_EQ(head.next, &head);
    WriteFile(kFile, Section("00:00:00:00:00:01", "old", "100"));
    EXPECT_EQ(TARNWirelessConfGet("00:11:22:33:44:55", &read), -1);
    EXPECT_NE(SyslogWith("Not found or failed to get section").find("00:11:22:33:44:55"),
              std::string::npos);
}

// TARN_BUILD_DIR must point at the build. "wifictl saved" prints newest first, with the BSSID,
// auth and address columns. An unknown subcommand exits with 2.
TEST_F(SavedNetworks, ToolListsThemNewestFirst) {
    WriteFile(kFile, Section("00:00:00:00:00:01", "old", "100") +
                         Section("00:00:00:00:00:02", "new", "300"));
    const char *build = std::getenv("TARN_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    std::string out;
    ASSERT_EQ(tarnsim::RunProgram({std::string(build) + "/bin/wifictl", "saved"}, &out), 0);
    EXPECT_LT(out.find("new "), out.find("old ")) << out;
    EXPECT_NE(out.find("00:00:00:00:00:02 WPA2PSK DHCP"), std::string::npos) << out;
    EXPECT_EQ(tarnsim::RunProgram({std::string(build) + "/bin/wifictl", "bogus"}, &out), 2);
}

} // namespace
