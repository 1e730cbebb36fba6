// The list of attached modems, kept in step with the information files in "/tmp/".
#include <algorithm>
#include <cstdio>

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnwireless/usbmodem.h"

namespace tarnwireless::usbmodem_lib {

namespace {
constexpr int kFolderListSize = 1024;
const std::string kInfoDir = "/tmp/";
const std::string kInfoName = "usbmodem.info";

// Owns the name list from TLIBCSzListAlloc and frees it on scope exit; copying is barred so the
// list is freed only once.
struct FolderList {
    PTLIBSZLIST list = TLIBCSzListAlloc(kFolderListSize);
    FolderList() = default;
    FolderList(const FolderList &) = delete;
    FolderList &operator=(const FolderList &) = delete;
    ~FolderList() { TLIBCSzListFree(list); }
};
} // namespace

// This one shared object is what both lookups return when no modem matches; callers test IsNull.
USBModemNull USBModemList::nullObject;

USBModemList::USBModemList() = default;
USBModemList::~USBModemList() = default;

int USBModemList::SearchInfoPath() {
    FolderList folder;
    if (folder.list == nullptr) {
        TLIBC_LOG_ERR("Failed to alloc for pFolderList");
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (TLIBCFileEnumDir(kInfoDir.c_str(), kInfoName.c_str(), &folder.list, TLIBC_MATCH_FILE) < 0) {
        TLIBC_LOG_ERR("Failed to enum all files under %s", kInfoDir.c_str());
        return -1;
    }
    for (uint32_t i = 0; i < folder.list->nItem; ++i) {
        std::string name = TLIBCSzListGet(folder.list, static_cast<int>(i));
        int number = 0;
        // Accepts only "usbmodem.info" plus a non-negative number in plain form. "usbmodem.info3"
        // passes, "usbmodem.info03" fails the round trip, and "usbmodem.info" fails the scan.
        if (std::sscanf(name.c_str(), "usbmodem.info%d", &number) != 1 || number < 0 ||
            kInfoName + std::to_string(number) != name) {
            continue;
        }
        // Ids already in the list are left as they are.
        if (FindUSBModem(number).IsNull()) {
            emplace_back(static_cast<unsigned int>(number), kInfoDir + name);
        }
    }
    return 0;
}

int USBModemList::Update() {
    if (SearchInfoPath() != 0) {
        TLIBC_LOG_ERR("Failed to search info path");
        return -1;
    }
    // Drops modems whose information file has gone before initialising the rest.
    erase(
        std::remove_if(begin(), end(), [](const USBModem &modem) { return !modem.IsInfoExist(); }),
        end());
    for (USBModem &modem : *this) {
        // Stops at the first failed InitInfo, so the modems after it wait for the next Update.
        if (!modem.IsInited() && modem.InitInfo() != 0) {
            TLIBC_LOG_ERR("Failed to init info [%d]", modem.GetIfid());
            return -1;
        }
    }
    return 0;
}

USBModem &USBModemList::FindUSBModem(int ifid) {
    for (USBModem &modem : *this) {
        if (static_cast<int>(modem.GetIfid()) == ifid) {
            return modem;
        }
    }
    return nullObject;
}

USBModem &USBModemList::FindUSBModem(const std::string &devid) {
    for (USBModem &modem : *this) {
        if (modem.GetDevId() == devid) {
            return modem;
        }
    }
    return nullObject;
}

} // namespace tarnwireless::usbmodem_lib
