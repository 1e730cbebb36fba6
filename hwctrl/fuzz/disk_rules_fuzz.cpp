// Hardware descriptions of any shape through the disk rule reader (which reads a file: the
// input goes through an anonymous memory file).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "hwctrl/disk_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int fd = memfd_create("disk_rules", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        std::string path = "/proc/self/fd/" + std::to_string(fd);
        TARN_DISK_CONTROL *rules = nullptr;
        if (TARNDiskParseConfigEnum(path.c_str(), &rules) == 0) {
            TARNDiskParseConfigEnumFree(rules);
        }
    }
    close(fd);
    return 0;
}
