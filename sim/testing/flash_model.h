/* Flash model preset for end-to-end tests: raw flash partitions /dev/mtd0.. as regular files
   (the appliance kernel library makes them MTD devices), a real RedBoot FIS directory in the
   "FIS Directory" partition, the flash layout file; plus an update package directory builder. */
#ifndef TARNSIM_FLASH_MODEL_H
#define TARNSIM_FLASH_MODEL_H

#include "sim_root.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarnsim {

struct PartitionLayout {
    std::string name;         /* FIS entry name, at most 15 characters */
    std::uint32_t size;       /* whole erase blocks */
    std::uint32_t dataLength; /* image bytes at the start; the rest is erased (0xFF) */
};

struct FlashModel {
    std::uint32_t eraseSize;
    std::vector<PartitionLayout> partitions; /* /dev/mtd0 onwards, laid out from address 0 */
};

/* The models' layout: "RedBoot", "zImage", "rd.gz", "vendor", "RedBoot Config",
   "FIS Directory" (the last must stay last: it holds the directory). */
FlashModel standard_flash_model(std::uint32_t eraseSize = 0x20000,
                                std::uint32_t zImageSize = 0x200000,
                                std::uint32_t rdSize = 0x400000);

struct FisEntry {
    std::string name;
    std::uint32_t flashBase;
    std::uint32_t size;
    std::uint32_t dataLength;
    bool operator==(const FisEntry &) const = default;
};
std::ostream &operator<<(std::ostream &out, const FisEntry &entry);

/* Image bytes of partition index i of a model: a pattern that differs per partition. */
std::string flash_image_bytes(unsigned index, std::size_t length);

/* 256-byte little-endian entries alone: no 0xFF entry ends them. */
std::string fis_entry_bytes(const std::vector<FisEntry> &entries);

/* 256-byte little-endian entries, an 0xFF entry after them, padded with 0xFF to size. */
std::string fis_directory_bytes(const std::vector<FisEntry> &entries, std::uint32_t size);

/* Flash layout lines of entries that are /dev/mtd0 onwards in this order. */
std::string flash_layout_text(const std::vector<FisEntry> &entries, std::uint32_t eraseSize);

/* The /proc/mtd that the kernel shows for entries that are /dev/mtd0 onwards in this order. */
std::string proc_mtd_text(const std::vector<FisEntry> &entries, std::uint32_t eraseSize);

/* Writes the devices, the directory and the flash layout into the root; answers the
   directory entries it wrote. Throws std::runtime_error. */
std::vector<FisEntry> install_flash_model(const SimRoot &root, const FlashModel &model);

/* Entries of the FIS directory on a device up to the first 0xFF entry. */
std::vector<FisEntry> read_fis_directory(const SimRoot &root, const std::string &device);

/* The root's flash layout lines "mtdN OFFSET SIZE ERASESIZE NAME". */
std::string read_flash_layout(const SimRoot &root);

struct PackageContents {
    std::string version;                       /* contents of VERSION */
    std::map<std::string, std::string> images; /* file name -> bytes, e.g. "zImage" */
    std::map<std::string, std::string> system; /* relative path -> bytes inside hda1.tgz */
};

/* Fills an appliance directory with VERSION, the images and hda1.tgz (an xz-compressed tar
   made with the host's tar and xz). Throws std::runtime_error. */
void build_package(const SimRoot &root, const std::string &directory,
                   const PackageContents &contents);

} // namespace tarnsim

#endif
