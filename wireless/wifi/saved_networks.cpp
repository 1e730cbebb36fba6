// The file of saved networks: TARNWirelessConfGet, TARNWirelessConfSet, TARNWirelessConfEnum and
// TARNWirelessConfEnumByAtime.
#include "tarnwireless/wifi_net.h"

#include "fixed_text.h"
#include "unique_fd.h"

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/section.h"
#include "tarnsdk/szlist.h"
#include "tarnwireless/wifi_list.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>

namespace {

using tarnwireless::wifi::FieldText;
using tarnwireless::wifi::FitsOneLine;

constexpr const char *kFile = TARN_WIRELESS_CONF_FILE;
// Passed to the section writers as the layout of each pair: a tab, the key, '=', the value and a
// newline.
constexpr const char *kLineFormat = "\t%s=%s\n";

/* A string hash or list being filled: the fill may move it, so it is freed where it ends up. */
struct HashBlock {
    explicit HashBlock(PTLIBSZHASH block) : p(block) {}
    HashBlock(const HashBlock &) = delete;
    HashBlock &operator=(const HashBlock &) = delete;
    ~HashBlock() { TLIBCSzHashFree(p); }
    PTLIBSZHASH p;
};

// Same ownership as HashBlock, for a string list: TLIBCSzListFree runs on whatever pointer p holds
// when the block leaves scope.
struct ListBlock {
    explicit ListBlock(PTLIBSZLIST block) : p(block) {}
    ListBlock(const ListBlock &) = delete;
    ListBlock &operator=(const ListBlock &) = delete;
    ~ListBlock() { TLIBCSzListFree(p); }
    PTLIBSZLIST p;
};

// A missing key leaves the field empty. snprintf cuts a longer value to size-1 characters and
// always terminates it.
void CopyValue(const TLIBSZHASH *hash, const char *key, char *field, std::size_t size) {
    const char *value = TLIBCSzHashGetValue(hash, key);
    std::snprintf(field, size, "%s", value != nullptr ? value : "");
}

// A value FitsOneLine rejects fails the put, and so does a negative return from the hash set.
bool Put(PTLIBSZHASH *ppHash, const char *key, const std::string &value) {
    return FitsOneLine(value) && TLIBCSzHashSetValue(ppHash, key, value.c_str()) >= 0;
}

// Stops at the first failing Put and leaves the hash partly filled. ACCESS_TIME is always the
// current time, so every save refreshes it. The BSSID arrives as text already formatted.
bool PutAll(PTLIBSZHASH *ppHash, const TARN_WIRELESS_CONF &conf, const std::string &bssid) {
    const TARN_WIRELESS_NETWORK &network = conf.network;
    const bool ok =
        Put(ppHash, "KEY", FieldText(conf.szKey)) &&
        Put(ppHash, "IPADDR", FieldText(conf.szAddress)) &&
        Put(ppHash, "NETMASK", FieldText(conf.szNetmask)) &&
        Put(ppHash, "GATEWAY", FieldText(conf.szGateway)) &&
        Put(ppHash, "ESSID", FieldText(network.szEssid)) && Put(ppHash, "BSSID", bssid) &&
        Put(ppHash, "MODE", TARNWirelessOpmodeStringGet(network.opmode)) &&
        Put(ppHash, "ACCESS_TIME", std::to_string(static_cast<long long>(std::time(nullptr)))) &&
        Put(ppHash, "AUTH", TARNWirelessAuthStringGet(network.auth)) &&
        Put(ppHash, "ENCRYPT", TARNWirelessEncryptStringGet(network.encrypt, 0));
    // USER is stored only for auth 7 and 8, the values SupplicantConfText writes as WPA-EAP with
    // an identity. A failure before this point is returned as it is.
    if (!ok || (network.auth != 7 && network.auth != 8)) {
        return ok;
    }
    return Put(ppHash, "USER", FieldText(conf.szUser));
}

/* Creates the empty file of saved networks, private from the start and never through a link. */
bool CreateConfFile() {
    // O_EXCL fails if another process created the file after the caller's existence check, and the
    // caller then reports failure.
    tarnsdk::UniqueFd fd(open(kFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // The close result is checked, so an error there also fails the creation.
    return fd && fd.close() == 0;
}

// Splices links into the circular list just ahead of position, so inserting before the head
// appends at the tail. position->prev must be read before it is overwritten, so the four
// assignments keep this order.
void InsertBefore(TARN_WIRELESS_LINKS *position, TARN_WIRELESS_LINKS *links) {
    links->next = position;
    links->prev = position->prev;
    position->prev->next = links;
    position->prev = links;
}

/* Lists every readable saved network; byTime puts newer access times first. */
int EnumSaved(TARN_WIRELESS_LINKS *pHead, bool byTime) {
    if (pHead == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    // The head is made an empty circular list before anything can fail, so the caller gets a
    // walkable list on every later return. If memory runs out mid-loop, the records already linked
    // stay listed.
    pHead->next = pHead;
    pHead->prev = pHead;
    // The enumeration takes &sections.p and may replace the list, so ListBlock frees whichever
    // list it ends up holding.
    ListBlock sections(TLIBCSzListAlloc(1024));
    if (sections.p == nullptr) {
        TLIBC_LOG_ERR("Failed to alloc memory");
        return -1;
    }
    // A missing file is not an error here: the list stays empty and 0 is returned.
    if (TLIBCFileExist(kFile) != 1) {
        return 0;
    }
    if (TLIBCFileEnumSection(kFile, &sections.p) < 0) {
        TLIBC_LOG_ERR("Failed to enumerate sections in '%s'", kFile);
        return -1;
    }
    // The loop ends at the first index for which TLIBCSzListGet returns null.
    for (int index = 0; const char *section = TLIBCSzListGet(sections.p, index); ++index) {
        auto *conf = static_cast<TARN_WIRELESS_CONF *>(std::calloc(1, sizeof(TARN_WIRELESS_CONF)));
        if (conf == nullptr) {
            TLIBC_LOG_ERR("Failed to alloc memory");
            return -1;
        }
        // Each section is read back through TARNWirelessConfGet. A section it cannot read is freed
        // and skipped, and the enumeration goes on.
        if (TARNWirelessConfGet(section, conf) != 0) {
            std::free(conf);
            continue;
        }
        TARN_WIRELESS_LINKS *position = pHead;
        if (byTime) {
            // Walks past every record with an equal or newer time and inserts before the first
            // older one. For example, with times 300, 200, 200 a new 200 goes after both 200s. The
            // list runs newest first, and equal times keep file order.
            for (position = pHead->next;
                 position != pHead &&
                 tarnwireless::wifi::RecordOf<TARN_WIRELESS_CONF>(position)->accessTime >=
                     conf->accessTime;
                 position = position->next) {
            }
        }
        InsertBefore(position, &conf->links);
    }
    return 0;
}

} // namespace

// The record is zeroed first, so any failure after the parameter check leaves it cleared. A zero
// or negative section result, meaning not found or unreadable, gives -1.
extern "C" int TARNWirelessConfGet(const char *szSection, TARN_WIRELESS_CONF *pConf) {
    if (szSection == nullptr || pConf == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    *pConf = TARN_WIRELESS_CONF{};
    HashBlock hash(TLIBCSzHashAlloc(1024));
    if (hash.p == nullptr) {
        TLIBC_LOG_ERR("Failed to alloc memory");
        return -1;
    }
    if (TLIBCFileExist(kFile) != 1) {
        TLIBC_LOG_ERR("Configuration %s doen't exist", kFile);
        return -1;
    }
    if (TLIBCFileGetSection(kFile, szSection, &hash.p) <= 0) {
        TLIBC_LOG_ERR("Not found or failed to get section: %s from %s, errno=0x%X", szSection,
                      kFile, TLIBCErrGet());
        return -1;
    }
    CopyValue(hash.p, "IPADDR", pConf->szAddress, sizeof pConf->szAddress);
    CopyValue(hash.p, "NETMASK", pConf->szNetmask, sizeof pConf->szNetmask);
    CopyValue(hash.p, "GATEWAY", pConf->szGateway, sizeof pConf->szGateway);
    CopyValue(hash.p, "KEY", pConf->szKey, sizeof pConf->szKey);
    CopyValue(hash.p, "ESSID", pConf->network.szEssid, sizeof pConf->network.szEssid);
    CopyValue(hash.p, "USER", pConf->szUser, sizeof pConf->szUser);
    // The BSSID comes from the section name, not from a stored key, because TARNWirelessConfSet
    // names each section by its BSSID text.
    TARNWirelessBssidParse(szSection, pConf->network.bssid);
    // MODE, AUTH and ENCRYPT may be absent, and their parsers are then passed null.
    pConf->network.opmode = TARNWirelessOpmodeParse(TLIBCSzHashGetValue(hash.p, "MODE"));
    pConf->network.auth = TARNWirelessAuthParse(TLIBCSzHashGetValue(hash.p, "AUTH"));
    pConf->network.encrypt = TARNWirelessEncryptParse(TLIBCSzHashGetValue(hash.p, "ENCRYPT"));
    // Without ACCESS_TIME the field stays 0. strtol stops at the first non-digit, and its long
    // result is narrowed to int.
    if (const char *atime = TLIBCSzHashGetValue(hash.p, "ACCESS_TIME")) {
        pConf->accessTime = static_cast<int>(std::strtol(atime, nullptr, 10));
    }
    return 0;
}

// Stores the record as the section named by its BSSID text. The section is replaced if it already
// has entries and added otherwise, and the file is created first when missing.
extern "C" int TARNWirelessConfSet(const TARN_WIRELESS_CONF *pConf) {
    if (pConf == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    HashBlock hash(TLIBCSzHashAlloc(1024));
    if (hash.p == nullptr) {
        TLIBC_LOG_ERR("Failed to alloc memory");
        return -1;
    }
    char bssid[18];
    TARNWirelessBssidStringGet(pConf->network.bssid, bssid, sizeof bssid);
    int entries = 0;
    if (TLIBCFileExist(kFile) == 1) {
        HashBlock existing(TLIBCSzHashAlloc(1024));
        // existing only serves to count the section's entries. A failed allocation is treated like
        // a read error, and 0 entries means no such section.
        entries = existing.p == nullptr ? -1 : TLIBCFileGetSection(kFile, bssid, &existing.p);
        if (entries < 0) {
            TLIBC_LOG_ERR("Failed to get section: %s from %s, errno=0x%X", bssid, kFile,
                          TLIBCErrGet());
            return -1;
        }
    } else if (!CreateConfFile()) {
        TLIBC_LOG_ERR("Failed to touch %s", kFile);
        return -1;
    }
    // A value that cannot be stored returns -1 without a log line, before any section is written.
    if (!PutAll(&hash.p, *pConf, bssid)) {
        return -1;
    }
    // The old and new section names are both the BSSID. The section writers report success as 1.
    if (entries > 0) {
        if (TLIBCFileSetSection(kFile, bssid, bssid, hash.p, kLineFormat) != 1) {
            TLIBC_LOG_ERR("Failed to set section: %s from %s, errno=0x%X", bssid, kFile,
                          TLIBCErrGet());
            return -1;
        }
    } else if (TLIBCFileAddSection(kFile, bssid, hash.p, kLineFormat) != 1) {
        TLIBC_LOG_ERR("Failed to add section: %s from %s, errno=0x%X", bssid, kFile, TLIBCErrGet());
        return -1;
    }
    return 0;
}

// Records keep the file's section order.
extern "C" int TARNWirelessConfEnum(TARN_WIRELESS_LINKS *pHead) {
    return EnumSaved(pHead, false);
}

// Newest access time first.
extern "C" int TARNWirelessConfEnumByAtime(TARN_WIRELESS_LINKS *pHead) {
    return EnumSaved(pHead, true);
}
