/*
 * Attaches an image file to a free loop device with one LOOP_CONFIGURE call and detaches it when
 * the object is destroyed. attach opens the image and /dev/loop-control, asks for a free device
 * number and retries with a new number while another process claims the device first.
 */
#include "loop_device.h"

#include "sim_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>

namespace tarnsim {
namespace {

using tarnsdk::UniqueFd;

/* Other runs may take the free device between the query and the attach: ask again. */
constexpr int kAttachAttempts = 16;

} // namespace

LoopDevice LoopDevice::attach(const std::string &imageFile) {
    UniqueFd image(::open(imageFile.c_str(), O_RDWR | O_CLOEXEC));
    if (!image) {
        throw_errno("cannot open image " + imageFile);
    }
    UniqueFd control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
    if (!control) {
        throw_errno("cannot open /dev/loop-control");
    }
    loop_config config{};
    config.fd = static_cast<__u32>(image.get());
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    // config is zeroed and the copy stops at LO_NAME_SIZE - 1, so the name is always terminated;
    // longer paths are truncated.
    std::strncpy(reinterpret_cast<char *>(config.info.lo_file_name), imageFile.c_str(),
                 LO_NAME_SIZE - 1);
    for (int attempt = 0; attempt < kAttachAttempts; ++attempt) {
        int number = ::ioctl(control.get(), LOOP_CTL_GET_FREE);
        if (number < 0) {
            throw_errno("cannot find a free loop device");
        }
        std::string path = "/dev/loop" + std::to_string(number);
        UniqueFd device(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        if (!device) {
            throw_errno("cannot open " + path);
        }
        if (::ioctl(device.get(), LOOP_CONFIGURE, &config) == 0) {
            return {std::move(device), path};
        }
        // EBUSY means the device was taken after the query, so the loop asks for another; any
        // other error is thrown.
        if (errno != EBUSY) {
            throw_errno("cannot attach " + imageFile + " to " + path);
        }
    }
    // Reached after 16 consecutive EBUSY results.
    throw SimError("no free loop device for " + imageFile);
}

LoopDevice::~LoopDevice() {
    // Detaches only when fd_ holds a descriptor; a failure to detach is ignored.
    if (fd_) {
        ::ioctl(fd_.get(), LOOP_CLR_FD);
    }
}

} // namespace tarnsim
