/*
 * Tests TARNWirelessSetHostAPConf, which writes hostapd's main file for an interface. When the
 * model file says support_pci_wifi="yes", it also writes a guest file and a guest state file under
 * /etc/hostapd. SetUp recreates wlan0 as one end of a veth pair, brings it up and loads the
 * defaults with TARNWirelessHostAPConfDefault. The tests then read the link's up flag to see
 * whether a call took the link down. A return of 1 is success and 0 is refusal, and accepted files
 * are also run through hostapd to check their syntax.
 */
#include "private_appliance.h"
#include "wifi_log.h"

#include "modem_appliance.h"
#include "tarnwireless/wifi_ap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tarnwireless_test::InPrivateAppliance;
using tarnwireless_test::ReadFile;
using tarnwireless_test::TakeSyslog;
using tarnwireless_test::WriteFile;

constexpr const char *kMain = "/etc/hostapd/hostapd-wlan0-host.conf";
constexpr const char *kGuest = "/etc/hostapd/hostapd-wlan0-guest.conf";
// The guest state file holds only enable=yes or enable=no, following guestEnable.
constexpr const char *kGuestState = "/etc/hostapd/hostapd-wlan0-guest.info";
constexpr const char *kModelConf = "/etc.defaults/tarninfo.conf";

class HostapdFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!InPrivateAppliance()) {
            GTEST_SKIP() << "needs the emulated appliance";
        }
        std::filesystem::remove_all("/etc/hostapd");
        WriteFile(kModelConf, "support_pci_wifi=\"yes\"\n");
        // Deletion may fail when no wlan0 exists, so its result goes to ignored_.
        tarnsim::RunProgram({"/usr/sbin/ip", "link", "del", "wlan0"}, &ignored_);
        // This machine's kernel has no dummy links: a veth end stands in for the radio's interface.
        ASSERT_EQ(tarnsim::RunProgram({"/usr/sbin/ip", "link", "add", "wlan0", "type", "veth",
                                       "peer", "name", "wpeer0"}),
                  0);
        // The link starts up so that the tests can see whether a write takes it down or leaves it
        // alone.
        ASSERT_EQ(tarnsim::RunProgram({"/usr/sbin/ip", "link", "set", "wlan0", "up"}), 0);
        TARNWirelessHostAPConfDefault(&conf_);
        TakeSyslog();
    }

    // lstat reports the path itself, so a symlink is not confused with its target; the 07777 mask
    // keeps the setuid, setgid and sticky bits as well as the permissions.
    static mode_t ModeOf(const char *path) {
        struct stat info {};
        EXPECT_EQ(lstat(path, &info), 0) << path;
        return info.st_mode & 07777;
    }

    static bool IsUp() {
        const std::string flags = ReadFile("/sys/class/net/wlan0/flags");
        // The flags file holds hex text, and bit 0 is the kernel's IFF_UP.
        return (std::stoul(flags, nullptr, 16) & 1u) != 0;
    }

    /* hostapd's own parser on the file: it reports "Line N" before it looks for a radio, and
     * having no radio here, a file it accepted ends at the driver. Empty when accepted. */
    static std::string HostapdParserErrors(const std::string &text) {
        WriteFile("/tmp/hostapd-check.conf", text);
        std::string out;
        // timeout caps hostapd at 10 seconds in case it does not exit by itself.
        tarnsim::RunProgram(
            {"/usr/bin/timeout", "10", "/usr/sbin/hostapd", "/tmp/hostapd-check.conf"}, &out);
        // Acceptance needs both conditions: no "Line" error, and a run that got as far as the
        // driver.
        const bool accepted = out.find("Line ") == std::string::npos &&
                              out.find("Failed to initialize driver") != std::string::npos;
        return accepted ? std::string() : out;
    }

    // Value-initialized here and refilled with defaults in each SetUp.
    TARN_HOSTAP_CONF conf_{};
    std::string ignored_;
};

TEST_F(HostapdFiles, WritesMainAndGuestFilesPrivatelyAndTakesTheLinkDown) {
    conf_.encryption = TARN_AP_ENC_WPA_PSK;
    conf_.security.psk.wpa = 2;
    std::strcpy(conf_.security.psk.szPassphrase, "main pass phrase");
    conf_.security.psk.cipher = 2;
    conf_.guestEnable = 1;
    conf_.guestEncryption = TARN_AP_ENC_WEP;
    std::strcpy(conf_.guestSecurity.wep.szKey, "0123456789");
    ASSERT_TRUE(IsUp());

    // A successful write takes wlan0 down and leaves both hostapd files readable and writable by
    // their owner only.
    ASSERT_EQ(TARNWirelessSetHostAPConf("wlan0", &conf_), 1) << TakeSyslog();

    EXPECT_FALSE(IsUp());
    EXPECT_EQ(ModeOf(kMain), 0600u);
    EXPECT_EQ(ModeOf(kGuest), 0600u);
    EXPECT_EQ(ReadFile(kGuestState), "enable=yes\n");
    const std::string main = ReadFile(kMain);
    // rfind with position 0 checks only the start of the file.
    EXPECT_EQ(main.rfind("interface=wlan0\ndriver=nl80211\nssid=Tarnovel\n", 0), 0u) << main;
    EXPECT_NE(main.find("\nwpa_passphrase=main pass phrase\n"), std::string::npos) << main;
    const std::string guest = ReadFile(kGuest);
    EXPECT_EQ(guest.find("bssid="), std::string::npos) << "empty bssid left out: " << guest;
    EXPECT_NE(guest.find("\nwep_key0=0123456789\n"), std::string::npos) << guest;
    EXPECT_EQ(HostapdParserErrors(main), "");
    // The guest file is appended to the main one because its first line opens a new bss section.
    EXPECT_EQ(HostapdParserErrors(main + guest), "");
}

// With support_pci_wifi="no", neither the guest file nor the guest state file is written.
TEST_F(HostapdFiles, WithoutGuestSupportOnlyTheMainFile) {
    WriteFile(kModelConf, "support_pci_wifi=\"no\"\n");
    ASSERT_EQ(TARNWirelessSetHostAPConf("wlan0", &conf_), 1) << TakeSyslog();
    EXPECT_TRUE(std::filesystem::exists(kMain));
    EXPECT_FALSE(std::filesystem::exists(kGuest));
    EXPECT_FALSE(std::filesystem::exists(kGuestState));
}

TEST_F(HostapdFiles, GuestStateSaysNoWhenTheGuestNetworkIsOff) {
    ASSERT_EQ(TARNWirelessSetHostAPConf("wlan0", &conf_), 1) << TakeSyslog();
    EXPECT_EQ(ReadFile(kGuestState), "enable=no\n");
}

// A symlink at the guest path is replaced by a regular file, and its target keeps its content.
TEST_F(HostapdFiles, LinkPlantedAtTheFileIsReplacedNotFollowed) {
    std::filesystem::create_directories("/etc/hostapd");
    WriteFile("/tmp/victim", "keep\n");
    std::filesystem::create_symlink("/tmp/victim", kGuest);
    ASSERT_EQ(TARNWirelessSetHostAPConf("wlan0", &conf_), 1) << TakeSyslog();
    EXPECT_EQ(ReadFile("/tmp/victim"), "keep\n");
    EXPECT_FALSE(std::filesystem::is_symlink(kGuest));
    EXPECT_EQ(ReadFile(kGuest).rfind("bss=gwlan\n", 0), 0u);
}

TEST_F(HostapdFiles, LineBreakInAValueChangesNothing) {
    ASSERT_EQ(TARNWirelessSetHostAPConf("wlan0", &conf_), 1);
    const std::string before = ReadFile(kMain);
    // The link is brought back up so that the refused write below can be seen leaving it up.
    ASSERT_EQ(tarnsim::RunProgram({"/usr/sbin/ip", "link", "set", "wlan0", "up"}), 0);
    std::strcpy(conf_.szSsid, "evil\nwpa=0");
    // A line break in the SSID makes the call return 0 with the main file unchanged.
    EXPECT_EQ(TARNWirelessSetHostAPConf("wlan0", &conf_), 0);
    EXPECT_EQ(ReadFile(kMain), before);
    EXPECT_TRUE(IsUp()) << "the running network is left alone";

    TARNWirelessHostAPConfDefault(&conf_);
    // A carriage return in the guest SSID is refused too, and is logged as a guest network
    // failure.
    std::strcpy(conf_.szGuestSsid, "guest\r");
    EXPECT_EQ(TARNWirelessSetHostAPConf("wlan0", &conf_), 0);
    const std::string guestFailure = "Failed to set hostapd.conf for Guest Network";
    EXPECT_NE(tarnwireless_test::SyslogWith(guestFailure).find(guestFailure), std::string::npos);
    EXPECT_EQ(ReadFile(kMain), before);
}

TEST_F(HostapdFiles, BadInterfaceNamesAreRefused) {
    // The cases are an empty name, a path, a name with an option after a space, and an
    // 18-character name longer than Linux's 15-character interface limit; a null name is refused
    // too, and /etc/hostapd is never created.
    for (const char *name : {"", "../x", "wlan0 -x", "a23456789012345678"}) {
        EXPECT_EQ(TARNWirelessSetHostAPConf(name, &conf_), 0) << name;
    }
    EXPECT_EQ(TARNWirelessSetHostAPConf(nullptr, &conf_), 0);
    EXPECT_NE(tarnwireless_test::SyslogWith("Bad parameter.").find("Bad parameter."),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("/etc/hostapd"));
}

} // namespace
