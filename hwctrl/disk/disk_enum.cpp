/* Disks present: the "sd" block devices of /sys/block. */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "disk_sysfs.h"
#include "hwctrl/disk_config.h"
#include "tarnsdk/error.h"

namespace {

constexpr const char *kSysBlock = "/sys/block";

/* Kernel disk names: "sd" and lower-case letters. */
bool is_disk_name(const std::string &name) {
    // Accepts "sd" followed by one to thirteen lower-case letters: "sda" and "sdaa" pass, while
    // "sd" and "sda1" do not.
    return name.size() > 2 && name.size() < 16 && name.compare(0, 2, "sd") == 0 &&
           std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

unsigned long long size_bytes(const std::string &name) {
    std::ifstream in(std::string(kSysBlock) + "/" + name + "/size");
    unsigned long long sectors = 0;
    in >> sectors;
    // The size file counts 512-byte sectors, so 1953525168 becomes 1000204886016 bytes. An
    // unreadable or non-numeric file yields 0.
    return in ? sectors * 512 : 0;
}

} // namespace

extern "C" {

int DiskInfoEnum(TARN_DISK_INFO **ppList, int locationFilter) {
    if (ppList == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    *ppList = nullptr;
    std::error_code error;
    std::vector<std::string> names;
    /* Stepped with an error code: nothing may throw out of the library. */
    for (std::filesystem::directory_iterator entry(kSysBlock, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (is_disk_name(name)) {
            names.push_back(name);
        }
    }
    if (error) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    // Shorter names sort first, then alphabetical order applies, so sdz comes before sdaa.
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    TARN_DISK_INFO **tail = ppList;
    int count = 0;
    for (const std::string &name : names) {
        // Any readable unit attribute, even an empty one, marks the disk as an expansion-unit
        // disk; otherwise the disk counts as internal.
        int location = hwctrl::read_disk_attribute(name, "tarn_eunit_unique")
                           ? TARN_DISK_LOCATION_EUNIT
                           : TARN_DISK_LOCATION_INTERNAL;
        if ((location & locationFilter) == 0) {
            continue;
        }
        // calloc zeroes pNext and every field not set below.
        auto *disk = static_cast<TARN_DISK_INFO *>(std::calloc(1, sizeof(TARN_DISK_INFO)));
        if (disk == nullptr) {
            // On allocation failure, the disks already linked are freed and the list is left
            // empty.
            DiskInfoEnumFree(*ppList);
            *ppList = nullptr;
            TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        // id is the disk's position among the disks kept by the filter, not among all names found.
        disk->id = count;
        std::snprintf(disk->szDevPath, sizeof(disk->szDevPath), "/dev/%s", name.c_str());
        std::string model = hwctrl::read_disk_attribute(name, "model").value_or("");
        std::snprintf(disk->szModel, sizeof(disk->szModel), "%s", model.c_str());
        disk->ullSizeBytes = size_bytes(name);
        disk->location = location;
        *tail = disk;
        // tail always points at the next link to fill, which keeps the list in sorted order.
        tail = &disk->pNext;
        ++count;
    }
    // With no matching disks the result is 0 and *ppList stays null.
    return count;
}

void DiskInfoEnumFree(TARN_DISK_INFO *pList) {
    while (pList != nullptr) {
        TARN_DISK_INFO *next = pList->pNext;
        std::free(pList);
        pList = next;
    }
}

} // extern "C"
