// VPN programs and client settings of old releases: the IPsec programs move out of
// "/usr/local", and every OpenVPN client restores its routes through the down-root plugin.
#include <dirent.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "updater_execute.h"
#include "updater_lib_later_steps.h"

namespace {

/* One program or folder of IPsec: its new place wins over its old one. */
struct IpsecMove {
    const char *szNew;
    const char *szOld;
    bool blDirectory;
};
constexpr IpsecMove kIpsecMoves[] = {
    {"/usr/sbin/ipsec", "/usr/local/sbin/ipsec", false},
    {"/usr/tarn/ipsec/lib", "/usr/local/lib/ipsec", true},
    {"/usr/tarn/ipsec/libexec", "/usr/local/libexec/ipsec", true},
};
constexpr const char *kIpsecHome = "/usr/tarn/ipsec";

constexpr const char *kOpenVpnDir = "/usr/tarn/etc/tarnvpnclient/openvpn";
constexpr const char *kPluginValue =
    "/lib/openvpn/openvpn-down-root.so /usr/tarn/etc.defaults/tarnvpnclient/scripts/ip-down";
constexpr const char *kPluginLine =
    "plugin /lib/openvpn/openvpn-down-root.so /usr/tarn/etc.defaults/tarnvpnclient/scripts/ip-down";
constexpr size_t kClientPathMax = 100;

bool exists(const IpsecMove &move, const char *szPath) {
    return move.blDirectory ? TLIBCFileCheckDir(szPath) == 1 : TLIBCFileExist(szPath) == 1;
}

/* Runs a command line made of fixed words and fixed paths; the result does not matter. */
void run_fixed(const std::string &command) {
    UPDTExecute(command.c_str());
}

void move_ipsec(const IpsecMove &move) {
    if (exists(move, move.szNew)) {
        run_fixed(std::string("/bin/rm -rf ") + move.szOld);
    } else if (exists(move, move.szOld)) {
        run_fixed(std::string("/bin/mv ") + move.szOld + " " + move.szNew);
    }
}

struct DirClose {
    void operator()(DIR *pDir) const { closedir(pDir); }
};

bool is_regular(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void update_client(const std::string_view name, const std::string &path) {
    if (name.starts_with("ovpn_") && name.ends_with(".conf")) {
        if (TLIBCFileSetKeyValue(path.c_str(), "plugin", kPluginValue, nullptr) < 0) {
            TLIBC_LOG_ERR("Failed to Set key %s to file %s.", "plugin", path.c_str());
        }
    } else if (name.starts_with("client_o")) {
        if (TLIBCFileSetLine(path.c_str(), "plugin", kPluginLine, 0) < 0) {
            TLIBC_LOG_ERR("Failed to Set line to file %s.", path.c_str());
        }
    }
}

} // namespace

extern "C" int UpdateIpsecPath(void) {
    move_ipsec(kIpsecMoves[0]);
    if (TLIBCFileCheckDir(kIpsecHome) != 1) {
        run_fixed(std::string("/bin/mkdir -p ") + kIpsecHome);
    }
    move_ipsec(kIpsecMoves[1]);
    move_ipsec(kIpsecMoves[2]);
    return 0;
}

extern "C" int UpdateOpenVPNPlugin(void) {
    std::unique_ptr<DIR, DirClose> dir(opendir(kOpenVpnDir));
    if (!dir) {
        TLIBC_LOG_ERR("Fail to open folder (%s) (%m)", kOpenVpnDir);
        return 0;
    }
    while (const dirent *pEntry = readdir(dir.get())) {
        const std::string path = std::string(kOpenVpnDir) + "/" + pEntry->d_name;
        // Names too long for the client paths the VPN service handles are not its files.
        if (path.size() >= kClientPathMax || !is_regular(path)) {
            continue;
        }
        update_client(pEntry->d_name, path);
    }
    return 0;
}
