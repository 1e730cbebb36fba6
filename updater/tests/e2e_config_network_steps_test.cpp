// The wireless clean-up of models without a PCI card and the guest network of models with one,
// through the real updater in configuration mode, and the two network writers on their own.
#include <algorithm>
#include <sstream>

#include "e2e_config_appliance.h"

namespace {

using e2e_config::kCurrentVersion;
using e2e_config::kOldVersion;
using e2e_config::logged;

const char *const kLocalIfcfg = "/etc/sysconfig/network-scripts/ifcfg-lbr0";
const char *const kGuestIfcfg = "/etc/sysconfig/network-scripts/ifcfg-gbr";
const char *const kWiredIfcfg = "/etc/sysconfig/network-scripts/ifcfg-eth0";
const char *const kGuestInfo = "/etc/dhcpd/dhcpd-gbr-gbr.info";
const char *const kGuestConf = "/etc/dhcpd/dhcpd-gbr-gbr.conf";
const char *const kProbe = "/usr/bin/net_conf_probe";

const char *const kWirelessFiles[] = {
    "/etc/sysconfig/network-scripts/ifcfg-wlan0",
    "/etc/sysconfig/network-scripts/ifcfg-lbr0",
    "/etc/sysconfig/network-scripts/ifcfg-br0",
    "/usr/tarn/etc/pci-wireless.info",
    "/etc/dhcpd/dhcpd-lbr0-lbr0.info",
    "/etc/dhcpd/dhcpd-lbr0-lbr0.conf",
    "/etc/hostapd/hostapd-wlan0.info",
    "/etc/hostapd/hostapd-wlan0.conf",
};

/* The lines of a text in byte order: for files whose key order the writer chooses. */
std::vector<std::string> sorted_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

class NetworkStep : public e2e_config::ConfigAppliance {
  protected:
    // Writes the whole defaults file, so the last call wins. Tests that never call this run as a
    // model without a PCI card: their wireless files are removed and no guest network is made. The
    // value is matched without regard to case: "YES" keeps the wireless files just as "yes" does.
    void set_pci_wifi(const std::string &value) {
        root_.write("/etc.defaults/tarninfo.conf",
                    std::string(e2e_config::kDefaultInfo) + "support_pci_wifi=\"" + value + "\"\n");
    }
    // Replaces the local bridge file with only four keys. Both values go in unchecked, so the
    // bad-bridge table can feed the guest step malformed addresses, masks or empty strings.
    void set_local_bridge(const std::string &address, const std::string &mask) {
        root_.write(kLocalIfcfg,
                    "DEVICE=lbr0\nTYPE=bridge\nIPADDR=" + address + "\nNETMASK=" + mask + "\n");
    }
    // Writing 3142 as the old build and running the before_service_start stage makes the updater
    // run the step for version 3142; the guest test checks for that line in the log.
    tarnsim::RunResult run_guest_step() {
        write_old_version("3142");
        return run_config("before_service_start", kOldVersion);
    }
    // True if any one of the three guest files is there, so a check for false proves that none was
    // written.
    bool guest_files_exist() {
        return root_.exists(kGuestIfcfg) || root_.exists(kGuestInfo) || root_.exists(kGuestConf);
    }
};

// Removing the BRIDGE key is limited to eth0: eth1 names the same bridge and comes out byte for
// byte as it went in.
TEST_F(NetworkStep, ModelWithoutPciWifiLosesEveryWirelessFileAndTheBridgeOfEth0) {
    for (const char *path : kWirelessFiles) {
        root_.write(path, "x=1\n");
    }
    root_.write(kWiredIfcfg, "DEVICE=eth0\nBRIDGE=br0\nONBOOT=yes\n");
    root_.write("/etc/sysconfig/network-scripts/ifcfg-eth1", "DEVICE=eth1\nBRIDGE=br0\n");
    tarnsim::RunResult r = run_config("before_network_start", kCurrentVersion);
    EXPECT_EQ(r.status, 0);
    for (const char *path : kWirelessFiles) {
        EXPECT_FALSE(root_.exists(path)) << path;
    }
    EXPECT_EQ(root_.read(kWiredIfcfg), "DEVICE=eth0\nONBOOT=yes\n");
    EXPECT_EQ(root_.read("/etc/sysconfig/network-scripts/ifcfg-eth1"), "DEVICE=eth1\nBRIDGE=br0\n");
}

TEST_F(NetworkStep, ModelWithoutPciWifiAndNoFilesSucceedsSilently) {
    tarnsim::RunResult r = run_config("before_network_start", kCurrentVersion);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(root_.exists(kWiredIfcfg));
    // With nothing to delete, the run must not even log about network files.
    EXPECT_FALSE(logged(r, R"(.*(ifcfg|dhcpd|hostapd|wireless).*)"));
}

TEST_F(NetworkStep, ModelWithPciWifiKeepsItsWirelessFiles) {
    set_pci_wifi("YES");
    for (const char *path : kWirelessFiles) {
        root_.write(path, "x=1\n");
    }
    root_.write(kWiredIfcfg, "DEVICE=eth0\nBRIDGE=br0\n");
    EXPECT_EQ(run_config("before_network_start", kCurrentVersion).status, 0);
    for (const char *path : kWirelessFiles) {
        EXPECT_TRUE(root_.exists(path)) << path;
    }
    EXPECT_EQ(root_.read(kWiredIfcfg), "DEVICE=eth0\nBRIDGE=br0\n");
}

TEST_F(NetworkStep, GuestNetworkIsCreatedInTheSubnetAfterTheLocalBridge) {
    set_pci_wifi("yes");
    set_local_bridge("192.168.1.5", "255.255.255.0");
    tarnsim::RunResult r = run_guest_step();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(logged(r, R"(libconfigupdate\.cpp:\d+ update config for version: 3142)"));
    EXPECT_EQ(root_.read(kGuestConf), "interface=gbr\n"
                                      "dhcp-range=set:gbr,192.168.2.2,192.168.2.254,"
                                      "255.255.255.0,86400\n"
                                      "dhcp-option=tag:gbr,option:router,192.168.2.1\n"
                                      "dhcp-option=tag:gbr,option:dns-server,192.168.2.1\n");
    // No state before: the configuration is ready while the service stays off.
    EXPECT_EQ(root_.read(kGuestInfo), "enable=\"no\"\n");
    // Sorted, because the writer picks the order of the keys.
    EXPECT_EQ(sorted_lines(root_.read(kGuestIfcfg)),
              sorted_lines("DEVICE=gbr\nTYPE=bridge\nPRIMARY=gwlan\nLOCAL_LAN=yes\nONBOOT=no\n"
                           "IPADDR=192.168.2.1\nNETMASK=255.255.255.0\nBOOTPROTO=static\n"));
    // A .saved copy is only made when a file already existed; a fresh guest bridge file has none.
    EXPECT_FALSE(root_.exists(std::string(kGuestIfcfg) + ".saved"));
}

TEST_F(NetworkStep, EnabledGuestServiceStaysEnabled) {
    set_pci_wifi("yes");
    set_local_bridge("10.0.0.1", "255.255.255.252");
    root_.write(kGuestInfo, "enable=\"yes\"\n");
    EXPECT_EQ(run_guest_step().status, 0);
    EXPECT_EQ(root_.read(kGuestInfo), "enable=\"yes\"\n");
    EXPECT_EQ(root_.read(kGuestConf), "interface=gbr\n"
                                      "dhcp-range=set:gbr,10.0.0.6,10.0.0.6,"
                                      "255.255.255.252,86400\n"
                                      "dhcp-option=tag:gbr,option:router,10.0.0.5\n"
                                      "dhcp-option=tag:gbr,option:dns-server,10.0.0.5\n");
    EXPECT_NE(root_.read(kGuestIfcfg).find("IPADDR=10.0.0.5\n"), std::string::npos);
}

TEST_F(NetworkStep, ExistingGuestBridgeFileGetsTheNewAddressAndKeepsItsOtherKeys) {
    set_pci_wifi("yes");
    set_local_bridge("172.16.5.9", "255.255.255.000");
    root_.write(kGuestIfcfg, "DEVICE=gbr\nIPADDR=1.1.1.1\nONBOOT=yes\nCUSTOM=kept\n");
    EXPECT_EQ(run_guest_step().status, 0);
    EXPECT_EQ(root_.read(kGuestIfcfg),
              "DEVICE=gbr\nIPADDR=172.16.6.1\nONBOOT=yes\nCUSTOM=kept\nNETMASK=255.255.255.0\n");
    EXPECT_NE(root_.read(kGuestConf).find("172.16.6.2,172.16.6.254,255.255.255.0,86400\n"),
              std::string::npos);
}

TEST_F(NetworkStep, CompleteGuestNetworkIsLeftAloneEvenWhenTheLocalBridgeMoved) {
    set_pci_wifi("yes");
    set_local_bridge("10.9.9.1", "255.255.0.0");
    root_.write(kGuestIfcfg, "DEVICE=gbr\nIPADDR=192.168.2.1\n");
    root_.write(kGuestConf, "interface=gbr\n");
    EXPECT_EQ(run_guest_step().status, 0);
    EXPECT_EQ(root_.read(kGuestIfcfg), "DEVICE=gbr\nIPADDR=192.168.2.1\n");
    EXPECT_EQ(root_.read(kGuestConf), "interface=gbr\n");
    EXPECT_FALSE(root_.exists(kGuestInfo));
}

// One local bridge the guest step must refuse, given as raw strings for set_local_bridge.
struct BadBridgeCase {
    const char *address;
    const char *mask;
};

class GuestNetworkBadBridge : public NetworkStep,
                              public ::testing::WithParamInterface<BadBridgeCase> {};

TEST_P(GuestNetworkBadBridge, WritesNothing) {
    set_pci_wifi("yes");
    set_local_bridge(GetParam().address, GetParam().mask);
    EXPECT_EQ(run_guest_step().status, 0);
    EXPECT_FALSE(guest_files_exist());
}

// Loopback, multicast, a mask whose ones are not contiguous, an all-zero mask, an address with
// trailing non-text bytes, and an empty file value. Each must leave the step successful but
// writing nothing.
INSTANTIATE_TEST_SUITE_P(Table, GuestNetworkBadBridge,
                         ::testing::Values(BadBridgeCase{"127.0.0.1", "255.255.255.0"},
                                           BadBridgeCase{"224.0.0.1", "255.255.255.0"},
                                           BadBridgeCase{"192.168.1.5", "255.0.255.0"},
                                           BadBridgeCase{"192.168.1.5", "0.0.0.0"},
                                           BadBridgeCase{"192.168.1.5\x01\xff", "255.255.255.0"},
                                           BadBridgeCase{"", ""}));

// The step succeeds without the file and only logs it. Then a directory is put at the file's path,
// so the path exists but cannot be read as a file, and again nothing is written.
TEST_F(NetworkStep, MissingOrUnreadableLocalBridgeFileIsLoggedAndNothingWritten) {
    set_pci_wifi("yes");
    tarnsim::RunResult r = run_guest_step();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(logged(r, R"(updater_lib_network_steps\.cpp:\d+ Failed to get key IPADDR from )"
                          R"(file /etc/sysconfig/network-scripts/ifcfg-lbr0\.)"));
    EXPECT_FALSE(guest_files_exist());
    root_.mkdir(kLocalIfcfg);
    EXPECT_EQ(run_guest_step().status, 0);
    EXPECT_FALSE(guest_files_exist());
}

// The guest network depends on the PCI wifi flag, not only on a valid local bridge.
TEST_F(NetworkStep, ModelWithoutPciWifiGetsNoGuestNetwork) {
    set_local_bridge("192.168.1.5", "255.255.255.0");
    EXPECT_EQ(run_guest_step().status, 0);
    EXPECT_FALSE(guest_files_exist());
}

// Runs the writers directly through a probe program copied into the appliance, bypassing the
// updater steps.
class NetworkWriter : public e2e_config::ConfigAppliance {
  protected:
    void SetUp() override {
        ConfigAppliance::SetUp();
        root_.install(tarnsim::build_dir() / "bin/net_conf_probe", kProbe);
    }
    // The vector is taken by value, so putting the program path in front does not change the
    // caller's arguments.
    tarnsim::RunResult probe(std::vector<std::string> args) {
        args.insert(args.begin(), kProbe);
        return root_.run(args, {});
    }
};

// Type 4 turns eth1 into a bridge member. The bridge keys TYPE, PRIMARY and LOCAL_LAN go, MTU
// stays, BRIDGE is appended, and the whole old file is copied to ifcfg-eth1.saved. This writer
// prints 0 on success and -1 on refusal.
TEST_F(NetworkWriter, BridgeMemberLosesItsBridgeKeysAndKeepsACopyOfTheOldFile) {
    const std::string old = "DEVICE=eth1\nTYPE=bridge\nPRIMARY=eth0\nLOCAL_LAN=yes\nMTU=1500\n";
    root_.write("/etc/sysconfig/network-scripts/ifcfg-eth1", old);
    tarnsim::RunResult r = probe({"bridge", "4", "eth1", "br0"});
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(root_.read("/etc/sysconfig/network-scripts/ifcfg-eth1"),
              "DEVICE=eth1\nMTU=1500\nBRIDGE=br0\n");
    EXPECT_EQ(root_.read("/etc/sysconfig/network-scripts/ifcfg-eth1.saved"), old);
}

// Type 1 with DHCP addressing drops BRIDGE, IPADDR and NETMASK and adds ONBOOT and BOOTPROTO, in
// an order the writer chooses.
TEST_F(NetworkWriter, DhcpAddressingDropsTheStaticAddress) {
    root_.write(kWiredIfcfg, "DEVICE=eth0\nBRIDGE=br0\nIPADDR=10.0.0.2\nNETMASK=255.0.0.0\n");
    tarnsim::RunResult r = probe({"bridge", "1", "eth0", "", "dhcp", "1", "", ""});
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(sorted_lines(root_.read(kWiredIfcfg)),
              sorted_lines("DEVICE=eth0\nONBOOT=yes\nBOOTPROTO=dhcp\n"));
}

// type, name and peer go to the probe unchanged; message is the tail of the regex the refusal log
// line must match after the source file tag.
struct RefusedBridgeCase {
    const char *type;
    const char *name;
    const char *peer;
    const char *message;
};

class RefusedBridge : public NetworkWriter,
                      public ::testing::WithParamInterface<RefusedBridgeCase> {};

TEST_P(RefusedBridge, WritesNoFileAndLogs) {
    const RefusedBridgeCase &c = GetParam();
    tarnsim::RunResult r = probe({"bridge", c.type, c.name, c.peer});
    EXPECT_EQ(r.out, "-1\n");
    EXPECT_TRUE(logged(r, std::string(R"(net_bridge_conf\.cpp:\d+ )") + c.message));
    // Neither the regular target nor the place a path-like name would reach may exist.
    // "../../ifcfg-x" taken from network-scripts lands on /etc/ifcfg-x.
    EXPECT_FALSE(root_.exists("/etc/sysconfig/network-scripts/ifcfg-eth1"));
    EXPECT_FALSE(root_.exists("/etc/ifcfg-x"));
}

// An unknown type, a name that climbs out of the folder, a peer with a newline that would add its
// own ONBOOT line, and an empty name.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedBridge,
    ::testing::Values(RefusedBridgeCase{"5", "eth1", "br0",
                                        R"(Failed to set bridge config with )"
                                        R"(wrong type\.)"},
                      RefusedBridgeCase{"4", "../../ifcfg-x", "br0", R"(Wrong Parameter\.)"},
                      RefusedBridgeCase{"4", "eth1", "br0\nONBOOT=yes", R"(Wrong Parameter\.)"},
                      RefusedBridgeCase{"4", "", "br0", R"(Wrong Parameter\.)"}));

// Only the interface names and the switch come from the arguments; the range, lease time, domain
// and second DNS server come from what the appliance fixture provides. For this writer, success
// prints 1.
TEST_F(NetworkWriter, DhcpServerFilesWithDomainAndSecondServer) {
    tarnsim::RunResult r = probe({"dhcp", "lbr0", "lbr0", "1"});
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(root_.read("/etc/dhcpd/dhcpd-lbr0-lbr0.info"), "enable=\"yes\"\n");
    EXPECT_EQ(root_.read("/etc/dhcpd/dhcpd-lbr0-lbr0.conf"),
              "interface=lbr0\n"
              "dhcp-range=set:lbr0,10.1.14.2,10.1.14.254,255.255.255.0,3600\n"
              "dhcp-option=tag:lbr0,option:router,10.1.14.1\n"
              "dhcp-option=tag:lbr0,option:domain-search,home.example\n"
              "dhcp-option=tag:lbr0,option:dns-server,10.1.14.1,192.0.2.53\n");
    // Switched off: the state says so and the configuration stays as it was.
    EXPECT_EQ(probe({"dhcp", "lbr0", "lbr0", "0"}).out, "1\n");
    EXPECT_EQ(root_.read("/etc/dhcpd/dhcpd-lbr0-lbr0.info"), "enable=\"no\"\n");
    EXPECT_NE(root_.read("/etc/dhcpd/dhcpd-lbr0-lbr0.conf").find("interface=lbr0\n"),
              std::string::npos);
}

// Here failure prints 0, the reverse of the bridge writer. A plain file put where /etc/dhcpd
// belongs makes creating the folder fail.
TEST_F(NetworkWriter, DhcpServerFilesRefusedForPathNamesAndUnwritableFolder) {
    tarnsim::RunResult r = probe({"dhcp", "../x", "lbr0", "1"});
    EXPECT_EQ(r.out, "0\n");
    EXPECT_TRUE(logged(r, R"(net_dhcp_server_conf\.cpp:\d+ Bad parameters\.)"));
    root_.write("/etc/dhcpd", "a file where the folder belongs\n");
    r = probe({"dhcp", "lbr0", "lbr0", "1"});
    EXPECT_EQ(r.out, "0\n");
    EXPECT_TRUE(logged(r, R"(net_dhcp_server_conf\.cpp:\d+ Failed to mkdir \[/etc/dhcpd\])"));
}

} // namespace
