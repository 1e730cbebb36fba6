/* A loop device attached to an image file for the length of one run. */
#ifndef TARNSIM_LOOP_DEVICE_H
#define TARNSIM_LOOP_DEVICE_H

#include "unique_fd.h"

#include <string>

namespace tarnsim {

class LoopDevice {
  public:
    /* Attaches a free loop device to the image, read-write, with auto-clear so that the kernel
       detaches it even if tarnsim dies. Throws SimError. */
    static LoopDevice attach(const std::string &imageFile);
    /* Detaches the device. */
    ~LoopDevice();
    LoopDevice(LoopDevice &&) noexcept = default;
    LoopDevice &operator=(LoopDevice &&) = delete;
    LoopDevice(const LoopDevice &) = delete;
    LoopDevice &operator=(const LoopDevice &) = delete;

    /* Host device node, e.g. "/dev/loop3". */
    const std::string &path() const { return path_; }

  private:
    LoopDevice(tarnsdk::UniqueFd fd, std::string path)
        : fd_(std::move(fd)), path_(std::move(path)) {}

    tarnsdk::UniqueFd fd_;
    std::string path_;
};

} // namespace tarnsim

#endif
