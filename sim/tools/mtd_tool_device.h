/* Shared part of the flash tools: an MTD device opened with its geometry, and whole-buffer
   writes. The device semantics come from the appliance kernel, as on the appliance. */
#ifndef TARNSIM_MTD_TOOL_DEVICE_H
#define TARNSIM_MTD_TOOL_DEVICE_H

#include "unique_fd.h"

#include <cstddef>
#include <mtd/mtd-user.h>
#include <string>

namespace tarnsim {

struct MtdToolDevice {
    tarnsdk::UniqueFd fd;
    mtd_info_user info;
};

/* Opens the device and reads its geometry; on failure prints "TOOL: WHAT DEVICE: ERROR" and
   answers an empty descriptor. */
MtdToolDevice open_mtd_device(const char *tool, const std::string &path, int flags);

/* Writes all bytes; false on failure (errno set). */
bool write_all(int fd, const void *data, std::size_t length);

} // namespace tarnsim

#endif
