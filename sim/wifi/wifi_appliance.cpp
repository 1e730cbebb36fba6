#include "wifi_appliance.h"

#include "modem_appliance.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tarnsim {

namespace {

void Install(const char *name, const std::string &target) {
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::filesystem::copy_file(std::filesystem::path(TARN_SIM_WIFI_DIR) / name, target,
                               std::filesystem::copy_options::overwrite_existing);
}

// The ip output is captured into out so that a failure's exception carries it.
void Ip(const std::vector<std::string> &args) {
    std::vector<std::string> argv{"/usr/sbin/ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    if (RunProgram(argv, &out) != 0) {
        throw std::runtime_error("ip failed: " + out);
    }
}

} // namespace

void InstallWifiStandIns() {
    // Set only after all copies succeed. If copy_file throws, the flag stays false and the next
    // call starts over.
    static bool installed = false;
    if (installed) {
        return;
    }
    std::filesystem::create_directories(std::filesystem::path(kDebianSupplicant).parent_path());
    if (!std::filesystem::exists(kDebianSupplicant) &&
        std::filesystem::exists("/usr/sbin/wpa_supplicant")) {
        std::filesystem::copy_file("/usr/sbin/wpa_supplicant", kDebianSupplicant);
    }
    Install("iwlist", "/usr/sbin/iwlist");
    Install("iwconfig", "/usr/sbin/iwconfig");
    Install("wpa_supplicant", "/usr/sbin/wpa_supplicant");
    Install("wpa_cli", "/usr/sbin/wpa_cli");
    Install("dhcpcd", "/usr/sbin/dhcpcd");
    Install("usb.wireless.function", "/usr/tarn/hotplug/usb.wireless.function");
    Install("rc.network", "/etc/rc.network");
    Install("rc.mediaservice", "/etc/rc.mediaservice");
    installed = true;
}

void ResetRadio() {
    std::string ignored;
    // The supplicant is told to stop only when its pid file exists, and the result is ignored.
    if (std::filesystem::exists("/var/run/wpa_supplicant.pid")) {
        RunProgram({"/usr/sbin/wpa_cli", "terminate"}, &ignored);
    }
    for (const char *path : {kRadioStateDir, "/usr/tarn/etc", "/var/tmp/.wireless_connecting",
                             "/var/tmp/.wireless_current_connection", "/etc/dhcpc",
                             "/var/run/wpa_supplicant.pid", "/etc/resolv.conf.wireless.bak",
                             "/tmp/wireless.info", "/etc/sysconfig/network-scripts/ifcfg-wlan0"}) {
        std::filesystem::remove_all(path);
    }
    for (const char *dir : {kRadioStateDir, "/usr/tarn/etc", "/var/tmp"}) {
        std::filesystem::create_directories(dir);
    }
    // The old wlan0 may not exist, so failure is ignored. Deleting one veth end also removes its
    // peer, so the add below can create wpeer0 again.
    RunProgram({"/usr/sbin/ip", "link", "del", "wlan0"}, &ignored);
    Ip({"link", "add", "wlan0", "type", "veth", "peer", "name", "wpeer0"});
    Ip({"link", "set", "wlan0", "up"});
}

// The namespace name includes the process id, so separate test processes get separate namespaces.
AccessPointPeer::AccessPointPeer() : ns_("tarnwifi-" + std::to_string(getpid())) {
    Ip({"netns", "add", ns_});
    Ip({"link", "set", "wpeer0", "netns", ns_});
    Ip({"-n", ns_, "addr", "add", "10.20.0.1/24", "dev", "wpeer0"});
    Ip({"-n", ns_, "link", "set", "wpeer0", "up"});
    Ip({"-n", ns_, "link", "set", "lo", "up"});
    std::ofstream("/tmp/udhcpd-peer.conf")
        << "start 10.20.0.100\nend 10.20.0.150\ninterface wpeer0\n"
           "lease_file /tmp/udhcpd-peer.leases\npidfile /tmp/udhcpd-peer.pid\n"
           "option subnet 255.255.255.0\noption router 10.20.0.1\noption dns 10.20.0.1\n";
    // Creates the empty lease file named in the configuration before the server starts.
    std::ofstream("/tmp/udhcpd-peer.leases");
    // The child sends its output to /dev/null and runs udhcpd with -f inside the namespace. If
    // exec fails, _exit(127) ends the child without running the parent's atexit handlers or
    // destructors.
    server_ = fork();
    if (server_ == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execl("/usr/sbin/ip", "ip", "netns", "exec", ns_.c_str(), "/usr/bin/busybox", "udhcpd",
              "-f", "/tmp/udhcpd-peer.conf", static_cast<char *>(nullptr));
        _exit(127);
    }
    if (server_ < 0) {
        throw std::runtime_error("cannot start the DHCP server");
    }
}

AccessPointPeer::~AccessPointPeer() {
    // The server is stopped and reaped before the namespace it runs in is deleted.
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    std::string ignored;
    RunProgram({"/usr/sbin/ip", "netns", "del", ns_}, &ignored);
}

} // namespace tarnsim
