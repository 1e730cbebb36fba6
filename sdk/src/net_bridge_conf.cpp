// TARNNetSetBridgeConfig: the interface file of a bridge, bridge member or plain interface.
#include <string>
#include <syslog.h>

#include "net_conf_name.h"
#include "section_hash.h"
#include "str_nothrow.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"
#include "tarnsdk/net.h"

namespace {

constexpr int kHashSize = 512;
// The built ifcfg path is cut to at most this many characters before use.
constexpr size_t kMaxIfcfgPath = 53;
// Each key is written as a "key=value" line with a newline.
constexpr const char *kLineFormat = "%s=%s\n";

// Collects keys to set and keys to remove in two hashes, then writes both to the file in one
// TLIBCFileSetKeys rewrite.
class KeyChanges {
  public:
    // Both hashes are allocated up front; a null one makes every later change impossible, so this
    // is checked first.
    bool allocated() const { return set_ != nullptr && remove_ != nullptr; }
    bool set(const char *szKey, const char *szValue) { return put(set_, szKey, szValue); }
    // Only the key's presence matters for removal, so it is stored with an empty value.
    bool remove(const char *szKey) { return put(remove_, szKey, ""); }
    int apply(const char *szFile) {
        return TLIBCFileSetKeys(szFile, set_.get(), remove_.get(), kLineFormat);
    }

  private:
    // The hash is released and passed by address because TLIBCSzHashSetValue may replace the
    // pointer. It is owned again whatever the result.
    static bool put(tarnsdk::SzHashOwner &hash, const char *szKey, const char *szValue) {
        PTLIBSZHASH pHash = hash.release();
        const int result = TLIBCSzHashSetValue(&pHash, szKey, szValue);
        hash.reset(pHash);
        return result >= 0;
    }
    tarnsdk::SzHashOwner set_{TLIBCSzHashAlloc(kHashSize)};
    tarnsdk::SzHashOwner remove_{TLIBCSzHashAlloc(kHashSize)};
};

/* The keys that tell what the interface is; false for an unknown type. */
bool collect_type_keys(const TARN_NET_BRIDGE_CONF &bridge, KeyChanges &changes, bool &ok) {
    // The return value says only whether the type is known. Whether the hash updates succeeded is
    // ANDed into ok. For example, a bridge member with peer "br0" sets BRIDGE=br0 and removes TYPE
    // and PRIMARY.
    switch (bridge.type) {
    case TARN_NET_PLAIN_IF:
        ok = changes.remove("TYPE") && changes.remove("PRIMARY") && changes.remove("BRIDGE");
        break;
    case TARN_NET_BRIDGE:
    case TARN_NET_LOCAL_BRIDGE:
        ok = changes.set("TYPE", "bridge") && changes.set("PRIMARY", bridge.szPeer) &&
             changes.remove("BRIDGE");
        break;
    case TARN_NET_BRIDGE_MEMBER:
        ok = changes.set("BRIDGE", bridge.szPeer) && changes.remove("TYPE") &&
             changes.remove("PRIMARY");
        break;
    default:
        return false;
    }
    // LOCAL_LAN=yes is kept only for a local bridge. Every other known type loses the key.
    ok = ok && (bridge.type == TARN_NET_LOCAL_BRIDGE ? changes.set("LOCAL_LAN", "yes")
                                                     : changes.remove("LOCAL_LAN"));
    return true;
}

bool collect_address_keys(const TARN_NET_IF_CONF &address, KeyChanges &changes) {
    if (!changes.set("ONBOOT", address.blOnBoot != 0 ? "yes" : "no")) {
        return false;
    }
    // With DHCP, any static address and mask lines left from earlier are removed.
    if (address.blStatic == 0) {
        return changes.set("BOOTPROTO", "dhcp") && changes.remove("IPADDR") &&
               changes.remove("NETMASK");
    }
    return changes.set("IPADDR", address.szAddr) && changes.set("NETMASK", address.szMask) &&
           changes.set("BOOTPROTO", "static");
}

// The peer is checked only for types that write it, and the address and mask only when a static
// address is being written.
bool valid_texts(const TARN_NET_IF_CONF *pIf, const TARN_NET_BRIDGE_CONF &bridge) {
    const bool peerUsed = bridge.type != TARN_NET_PLAIN_IF;
    return tarnsdk::net_file_name(bridge.szName, sizeof(bridge.szName)) &&
           (!peerUsed || tarnsdk::net_line_value(bridge.szPeer, sizeof(bridge.szPeer))) &&
           (pIf == nullptr || pIf->blStatic == 0 ||
            (tarnsdk::net_line_value(pIf->szAddr, sizeof(pIf->szAddr)) &&
             tarnsdk::net_line_value(pIf->szMask, sizeof(pIf->szMask))));
}

int write_bridge_config(const TARN_NET_IF_CONF *pIf, const TARN_NET_BRIDGE_CONF &bridge) {
    KeyChanges changes;
    if (!changes.allocated()) {
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    // The name comes from the interface name, already checked to hold no path separator.
    std::string file = "/etc/sysconfig/network-scripts/ifcfg-" + std::string(bridge.szName);
    file.resize(std::min(file.size(), kMaxIfcfgPath));
    // ok starts with the DEVICE result, and collect_type_keys ANDs its own results into it.
    bool ok = changes.set("DEVICE", bridge.szName);
    if (!collect_type_keys(bridge, changes, ok)) {
        syslog(LOG_ERR, "%s:%d Failed to set bridge config with wrong type.", __FILE_NAME__,
               __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Set and remove fail only when a hash update fails, so this is reported as out of memory.
    if (!ok || (pIf != nullptr && !collect_address_keys(*pIf, changes))) {
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    // The copy's result is ignored, so a failed backup does not stop the write.
    if (TLIBCFileExist(file.c_str()) == 1) {
        // A copy of the previous settings; the file is written whether or not it succeeds.
        const std::string saved = file + ".saved";
        TLIBCExec("/bin/cp", "-f", file.c_str(), saved.c_str(), nullptr);
    }
    // Maps the changed-line count of TLIBCFileSetKeys to 0, and its failure to -1.
    return changes.apply(file.c_str()) < 0 ? -1 : 0;
}

} // namespace

// pIf may be null; then only the name and type keys are written, and the address keys are left
// untouched.
extern "C" int TARNNetSetBridgeConfig(const TARN_NET_IF_CONF *pIf,
                                      const TARN_NET_BRIDGE_CONF *pBridge) {
    if (pBridge == nullptr) {
        syslog(LOG_ERR, "%s:%d Wrong Parameter.", __FILE_NAME__, __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (!valid_texts(pIf, *pBridge)) {
        syslog(LOG_ERR, "%s:%d Wrong Parameter.", __FILE_NAME__, __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] { return write_bridge_config(pIf, *pBridge); });
}
