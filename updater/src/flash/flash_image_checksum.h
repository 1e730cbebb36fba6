/* The boot loader comparison: an image equals its partition when the image, padded with erased
 * flash bytes (0xFF) to the partition's length, has the partition's checksum. */
#ifndef UPDATER_FLASH_IMAGE_CHECKSUM_H
#define UPDATER_FLASH_IMAGE_CHECKSUM_H

#include <cstdint>
#include <optional>
#include <string>

namespace updt {

/* Checksum and byte count as the checksum tool prints them. */
struct ToolChecksum {
    std::string checksum;
    uint64_t cb = 0;
};

/* The first two words of the checksum tool's output, or none when they are not a checksum and
 * a byte count. */
std::optional<ToolChecksum> parse_checksum_output(const std::string &output);

/* UPDTCompareImageChecksum with the partition, the image and the temporary copy named. */
int compare_image_checksum(const char *szPartition, const char *szImage, const char *szTemp);

} // namespace updt

#endif
