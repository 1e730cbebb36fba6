/*
 * Lists the system image files that a later migration copy needs, writing each name into its own
 * 64-byte slot of the caller's buffer; the checksum file is listed only on USB-boot models.
 */
#include "system_patch_file_get.h"

#include <cstdio>
#include <cstring>

#include "manutil_is_usb_boot.h"

namespace {

struct PatchFile {
    const char *name;
    bool usbBootOnly;
};

constexpr PatchFile kPatchFiles[] = {
    {"zImage", false},  {"rd.bin", false},         {"updater", false},
    {"VERSION", false}, {"boot_cksum.tarn", true},
};

} // namespace

extern "C" int UPDTSystemPatchFileGet(char *pSlots, size_t cbSlots) {
    // A 200-byte buffer holds 3 slots, so only the first three names are written and the rest are
    // dropped.
    size_t capacity = cbSlots / UPDT_PATCH_NAME_SLOT;
    if (pSlots == nullptr || capacity == 0) {
        return -1;
    }
    const bool usbBoot = TARNIsUsbBoot() != 0;
    size_t count = 0;
    for (const PatchFile &file : kPatchFiles) {
        if (count == capacity) {
            break;
        }
        if (file.usbBootOnly && !usbBoot) {
            continue;
        }
        snprintf(pSlots + count * UPDT_PATCH_NAME_SLOT, UPDT_PATCH_NAME_SLOT, "%s", file.name);
        ++count;
    }
    return static_cast<int>(count);
}
