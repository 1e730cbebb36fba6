// The test binary's own ioctl(): symbol interposition at link time, as the product calls the C
// library's ioctl() and nothing else.
#include "unit_flash_fake_mtd.h"

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tarntest {
namespace {

// A registered file: path is what requests are recorded under, eraseSize is reported by
// MEMGETINFO, and failingErases counts down the injected erase failures.
struct FakeDevice {
    std::string path;
    uint32_t eraseSize;
    int failingErases;
};

// Devices are keyed by device and inode number, so any descriptor open on a registered file is
// recognised, whatever path opened it. active is set only while a FakeMtd exists.
struct FakeState {
    bool active = false;
    std::map<std::pair<dev_t, ino_t>, FakeDevice> devices;
    std::vector<MtdRequest> requests;
    std::function<void(const MtdRequest &)> observer;
};

// A function-local static, so ioctl() can reach the state even when no FakeMtd exists.
FakeState &state() {
    static FakeState s;
    return s;
}

// Returns null when no FakeMtd is active, when fstat fails, or when the file is not registered;
// ioctl() then passes the call to the C library.
FakeDevice *device_of(int fd) {
    struct stat st {};
    if (!state().active || fstat(fd, &st) != 0) {
        return nullptr;
    }
    auto found = state().devices.find({st.st_dev, st.st_ino});
    return found == state().devices.end() ? nullptr : &found->second;
}

void record(const MtdRequest &request) {
    state().requests.push_back(request);
    // The observer runs after the request is recorded and before the device answers it.
    if (state().observer) {
        state().observer(request);
    }
}

int fail(int error) {
    errno = error;
    return -1;
}

int erase(int fd, FakeDevice &device, const erase_info_user &range) {
    struct stat st {};
    // A range past the end of the file fails with EINVAL. For a 4096-byte file, start 4096 with
    // length 4096 ends at 8192 and is refused.
    if (fstat(fd, &st) != 0 || static_cast<off_t>(range.start) + range.length > st.st_size) {
        return fail(EINVAL);
    }
    // Injected failures are used up only by erases that pass the range check. A count of 3 fails
    // three erases with EIO, and the fourth erases.
    if (device.failingErases > 0) {
        --device.failingErases;
        return fail(EIO);
    }
    // Erasing writes 0xFF over the range.
    std::string erased(range.length, '\xFF');
    return pwrite(fd, erased.data(), erased.size(), range.start) ==
                   static_cast<ssize_t>(erased.size())
               ? 0
               : fail(EIO);
}

int serve(int fd, FakeDevice &device, unsigned long request, void *arg) {
    MtdRequest served{device.path, request, {}, {}, {}};
    switch (request) {
    // Reports NOR flash with 1-byte writes, sized by the file's current length. Unlike the other
    // requests, it is recorded only after the answer is filled in.
    case MEMGETINFO: {
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            // A failing fstat returns -1 without recording the request.
            return -1;
        }
        mtd_info_user info{};
        info.type = MTD_NORFLASH;
        info.size = static_cast<uint32_t>(st.st_size);
        info.erasesize = device.eraseSize;
        info.writesize = 1;
        *static_cast<mtd_info_user *>(arg) = info;
        record(served);
        return 0;
    }
    case MEMERASE:
        served.range = *static_cast<erase_info_user *>(arg);
        record(served);
        return erase(fd, device, served.range);
    case MEMLOCK:
    // Lock and unlock are recorded and always succeed without changing the file.
    case MEMUNLOCK:
        served.range = *static_cast<erase_info_user *>(arg);
        record(served);
        return 0;
    case TARN_MTD_MODIFY_PARTITION_SIZE:
        served.geometry = *static_cast<TARN_MTD_PART_GEOMETRY *>(arg);
        record(served);
        // The partition now spans its new size.
        return ftruncate(fd, served.geometry.ulSize);
    // Recorded only; the file is not changed.
    case TARN_MTD_MODIFY_FIS_ENTRY:
        served.fisEntry = *static_cast<TARN_FIS_ENTRY_UPDATE *>(arg);
        record(served);
        return 0;
    default:
        // Unknown requests on a registered file fail with ENOTTY instead of reaching the C
        // library.
        return fail(ENOTTY);
    }
}

} // namespace

FakeMtd::FakeMtd() {
    // Clears all registrations, requests and the observer before activating, so one instance
    // starts from nothing.
    state() = FakeState{};
    state().active = true;
}

FakeMtd::~FakeMtd() {
    // Resetting also clears active, so ioctl() passes every descriptor on again.
    state() = FakeState{};
}

void FakeMtd::add(const std::string &path, uint32_t eraseSize) {
    // Creates the file if it is missing; if it cannot be opened, nothing is registered.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0) {
        // Registering the same file again replaces its entry and resets its injected failures to
        // 0.
        state().devices[{st.st_dev, st.st_ino}] = FakeDevice{path, eraseSize, 0};
    }
    if (fd >= 0) {
        close(fd);
    }
}

void FakeMtd::fail_erases(const std::string &path, int count) {
    // Matches the path exactly as it was given to add().
    for (auto &[key, device] : state().devices) {
        if (device.path == path) {
            device.failingErases = count;
        }
    }
}

void FakeMtd::on_request(std::function<void(const MtdRequest &)> observer) {
    state().observer = std::move(observer);
}

const std::vector<MtdRequest> &FakeMtd::requests() const {
    return state().requests;
}

// Returns a copy with only the requests of one kind.
std::vector<MtdRequest> FakeMtd::requests_of(unsigned long request) const {
    std::vector<MtdRequest> matching;
    for (const MtdRequest &r : state().requests) {
        if (r.request == request) {
            matching.push_back(r);
        }
    }
    return matching;
}

} // namespace tarntest

extern "C" int ioctl(int fd, unsigned long int request, ...) __THROW {
    va_list args;
    va_start(args, request);
    // Takes exactly one pointer-sized argument, which is what every served request uses.
    void *arg = va_arg(args, void *);
    va_end(args);
    if (tarntest::FakeDevice *device = tarntest::device_of(fd)) {
        return tarntest::serve(fd, *device, request, arg);
    }
    using IoctlFn = int (*)(int, unsigned long int, ...);
    // RTLD_NEXT finds the next ioctl() after this binary's own, which is the C library's; it is
    // looked up once.
    static auto next = reinterpret_cast<IoctlFn>(dlsym(RTLD_NEXT, "ioctl"));
    // Fails with ENOSYS if no next ioctl() is found.
    return next != nullptr ? next(fd, request, arg) : tarntest::fail(ENOSYS);
}
