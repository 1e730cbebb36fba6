// TARNWirelessCheckBlock: whether the adapter's access point settings leave the client side free.
#include "tarnwireless/wifi_ap.h"
#include "tarnwireless/wifi_net.h"

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/section.h"
#include "tarnsdk/szlist.h"

#include <cstring>

namespace {

constexpr int kNoProductError = 0x0700;

struct HashBlock {
    explicit HashBlock(PTLIBSZHASH block) : p(block) {}
    HashBlock(const HashBlock &) = delete;
    HashBlock &operator=(const HashBlock &) = delete;
    ~HashBlock() { TLIBCSzHashFree(p); }
    PTLIBSZHASH p;
};

} // namespace

extern "C" int TARNWirelessCheckBlock(void) {
    // With no access point configuration file at all, the client side counts as free.
    if (TLIBCFileExist(TARN_WIRELESS_AP_CONF_FILE) != 1) {
        return 1;
    }
    char product[64] = "";
    if (TLIBCFileGetKeyValue(TARN_WIRELESS_INFO_FILE, "PRODUCT", product, sizeof product, 0) <= 0 ||
        product[0] == '\0') {
        // A missing or empty PRODUCT key records the error code and fails.
        TLIBC_ERR_SET(kNoProductError);
        return -1;
    }
    // The holder frees the table on every return below.
    HashBlock section(TLIBCSzHashAlloc(1024));
    if (section.p == nullptr) {
        return -1;
    }
    // A product without its own section counts as free.
    if (TLIBCFileGetSection(TARN_WIRELESS_AP_CONF_FILE, product, &section.p) <= 0) {
        return 1;
    }
    const char *unblock = TLIBCSzHashGetValue(section.p, "unblock");
    if (unblock == nullptr) {
        return -1;
    }
    // Only the exact value "no" reports blocked (0); any other value reports free, and a missing
    // key fails.
    return std::strcmp(unblock, "no") == 0 ? 0 : 1;
}
