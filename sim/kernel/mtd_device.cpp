/*
 * Emulates MTD flash character devices whose backing stores are regular files named /dev/mtdN.
 * After each open, mtd_track records the descriptor's device number in a fixed atomic table, and
 * mtd_forget and mtd_copy keep that table in step with close and dup; mtd_index_of_fd reads it
 * back. mtd_ioctl reloads the flash layout on every call, finds the partition by index and hands
 * the request to the info, erase, lock, resize or FIS-directory handler. mtd_write stores old AND
 * new bytes the way NOR programming does. Lock state lives in one marker file per device, and
 * injected faults are checked through take_fault before the real work.
 */
#include "mtd_device.h"

#include "flash_layout.h"
#include "real_calls.h"
#include "sim_kernel_paths.h"
#include "small_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnsim {
namespace {

/* Descriptors above this are not followed; the programs here never get that far. */
constexpr int kTrackedFds = 4096;
/* Device number + 1 per descriptor, 0 for anything else. */
std::atomic<std::int16_t> gDeviceOfFd[kTrackedFds];

// FIS directory records are 256 bytes each and start with a 16-byte name; erase fills are written
// in 16 KiB pieces from one buffer.
constexpr std::size_t kFisEntrySize = 256;
constexpr std::size_t kFisNameSize = 16;
constexpr std::size_t kFillChunk = 16384;

// The static_assert pins this argument of kMtdModifyPartitionSize at 8 bytes, with no padding.
struct PartitionGeometry {
    std::uint32_t offset;
    std::uint32_t size;
};
static_assert(sizeof(PartitionGeometry) == 8);

// A 16-byte name followed by three 32-bit fields, 28 bytes in all with no padding.
struct FisEntryUpdate {
    char name[kFisNameSize];
    std::uint32_t flashBase;
    std::uint32_t size;
    std::uint32_t dataLength;
};
static_assert(sizeof(FisEntryUpdate) == 28);

// Lets a handler write `return fail(E...)`, which sets errno and answers -1 in one step.
int fail(int error) {
    errno = error;
    return -1;
}

// Only descriptors in this range have a slot in gDeviceOfFd; every other descriptor reads as
// untracked.
bool tracked(int fd) {
    return fd >= 0 && fd < kTrackedFds;
}

// The backing file's length is the flash size; -1 when fstat fails.
off_t device_size(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}

/* Fills [start, end) with erased flash. */
bool fill_erased(int fd, std::uint64_t start, std::uint64_t end) {
    // The 0xFF buffer is built once, on the first call, and shared by every later fill.
    static const struct Erased {
        unsigned char bytes[kFillChunk];
        Erased() { std::memset(bytes, 0xFF, sizeof(bytes)); }
    } erased;
    while (start < end) {
        // Filling 40000 bytes, for example, writes 16384, then 16384, then 7232.
        std::size_t chunk = end - start < kFillChunk ? end - start : kFillChunk;
        ssize_t written = real::pwrite(fd, erased.bytes, chunk, static_cast<off_t>(start));
        // A write that returns zero would never advance start, so it counts as a failure. A short
        // write only moves start forward by what was written.
        if (written <= 0) {
            return false;
        }
        start += static_cast<std::uint64_t>(written);
    }
    return true;
}

/* A range of whole erase blocks inside the device. */
bool valid_block_range(const erase_info_user &range, std::uint32_t eraseSize, off_t size) {
    // With eraseSize 0x10000 on a 1 MiB file, start 0x20000 and length 0x10000 pass, while start
    // 0x1000 fails. The sum is taken in 64 bits so that start plus length cannot wrap around.
    return eraseSize != 0 && range.length != 0 && range.start % eraseSize == 0 &&
           range.length % eraseSize == 0 &&
           static_cast<std::uint64_t>(range.start) + range.length <=
               static_cast<std::uint64_t>(size);
}

// Size comes from the file length and erase size from the layout. Write size 1 means any single
// byte can be programmed; every field not set here stays zero.
int get_info(int fd, const FlashPartition &part, mtd_info_user *info) {
    off_t size = device_size(fd);
    if (size < 0) {
        return -1;
    }
    std::memset(info, 0, sizeof(*info));
    info->type = MTD_NORFLASH;
    info->flags = MTD_CAP_NORFLASH;
    info->size = static_cast<std::uint32_t>(size);
    info->erasesize = part.eraseSize;
    info->writesize = 1;
    return 0;
}

void locked_path(unsigned index, char *path, std::size_t capacity) {
    std::snprintf(path, capacity, "%s%u", kFlashLockedPrefix, index);
}

/* A locked device refuses erase and write, as the chip does. */
bool is_locked(unsigned index) {
    char path[64];
    locked_path(index, path, sizeof(path));
    struct stat status {};
    return ::stat(path, &status) == 0;
}

// Unlocking a device that is already unlocked succeeds because of the ENOENT check; locking
// creates an empty marker or reopens the one already there.
bool set_locked(unsigned index, bool locked) {
    char path[64];
    locked_path(index, path, sizeof(path));
    if (!locked) {
        return ::unlink(path) == 0 || errno == ENOENT;
    }
    int fd = real::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    real::close(fd);
    return true;
}

// The range is checked first, so a bad range gives EINVAL even on a locked device; the lock is
// checked before the injected fault.
int erase(int fd, const FlashPartition &part, const erase_info_user *range) {
    if (!valid_block_range(*range, part.eraseSize, device_size(fd))) {
        return fail(EINVAL);
    }
    if (is_locked(part.index)) {
        return fail(EROFS);
    }
    if (take_fault("erase_fail", part.index)) {
        return fail(EIO);
    }
    return fill_erased(fd, range->start, static_cast<std::uint64_t>(range->start) + range->length)
               ? 0
               : fail(EIO);
}

// Any value of what other than "lock" unlocks. A log line such as "mtd3 lock 00020000 00010000" is
// appended before the state changes, whatever the outcome, and the state applies to the whole
// device, not just the range.
int lock(int fd, const FlashPartition &part, const erase_info_user *range, const char *what) {
    if (!valid_block_range(*range, part.eraseSize, device_size(fd))) {
        return fail(EINVAL);
    }
    char line[96];
    int length = std::snprintf(line, sizeof(line), "mtd%u %s %08x %08x\n", part.index, what,
                               range->start, range->length);
    append_small_file(kFlashLockLogPath, line, static_cast<std::size_t>(length));
    return set_locked(part.index, std::strcmp(what, "lock") == 0) ? 0 : fail(EIO);
}

// Both size and offset must be whole erase blocks. The backing file is truncated or extended, and
// any growth, for example from 0x10000 to 0x30000, is filled with 0xFF so that the new space reads
// as erased. Only then is the new geometry saved to the layout.
int modify_partition_size(int fd, FlashLayout &layout, FlashPartition &part,
                          const PartitionGeometry *geometry) {
    if (geometry->size == 0 || part.eraseSize == 0 || geometry->size % part.eraseSize != 0 ||
        geometry->offset % part.eraseSize != 0) {
        return fail(EINVAL);
    }
    off_t oldSize = device_size(fd);
    if (oldSize < 0 || ::ftruncate(fd, geometry->size) != 0) {
        return fail(EIO);
    }
    if (static_cast<std::uint64_t>(oldSize) < geometry->size &&
        !fill_erased(fd, static_cast<std::uint64_t>(oldSize), geometry->size)) {
        return fail(EIO);
    }
    part.offset = geometry->offset;
    part.size = geometry->size;
    return save_flash_layout(layout) ? 0 : fail(EIO);
}

// Stores the value little-endian: 0x12345678 becomes 78 56 34 12.
void put_le32(unsigned char *at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// The update always goes to the partition named kFisDirectoryName, whatever device the ioctl
// arrived on. Records are scanned until a short read or a record whose first byte is 0xFF, and the
// first record whose 16-byte name matches is patched at offsets 16, 24 and 32.
int modify_fis_entry(const FlashLayout &layout, const FisEntryUpdate *update) {
    const FlashPartition *directory = find_partition_by_name(layout, kFisDirectoryName);
    if (directory == nullptr) {
        return fail(ENODEV);
    }
    char path[32];
    std::snprintf(path, sizeof(path), "/dev/mtd%u", directory->index);
    int fd = real::open(path, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // Preset to EINVAL so that a scan with no matching name reports that error.
    int result = fail(EINVAL);
    unsigned char entry[kFisEntrySize];
    for (off_t at = 0; ::pread(fd, entry, sizeof(entry), at) == sizeof(entry) && entry[0] != 0xFF;
         at += static_cast<off_t>(kFisEntrySize)) {
        if (std::strncmp(reinterpret_cast<const char *>(entry), update->name, kFisNameSize) != 0) {
            continue;
        }
        put_le32(entry + 16, update->flashBase);
        put_le32(entry + 24, update->size);
        put_le32(entry + 32, update->dataLength);
        // The patched record goes through real::pwrite rather than mtd_write, so it is stored as
        // given, without the AND merge.
        result = real::pwrite(fd, entry, sizeof(entry), at) == sizeof(entry) ? 0 : fail(EIO);
        break;
    }
    // errno is saved and restored so that close cannot overwrite the error being reported.
    int error = errno;
    real::close(fd);
    errno = error;
    return result;
}

/* NOR flash programming only clears bits: what is stored is the old bytes AND the new ones. The
   old bytes are read through a descriptor of its own: the writer's may be write-only. */
ssize_t write_clearing_bits(int fd, int index, const unsigned char *data, std::size_t count,
                            off_t at) {
    // Works in 4096-byte chunks. Old 0xF0 with new 0x3C stores 0x30; bytes past the end of the old
    // data are taken from the new data as they are. A full write answers count, a failure partway
    // answers the bytes already done, and a failure on the first chunk answers -1.
    char path[32];
    std::snprintf(path, sizeof(path), "/dev/mtd%d", index);
    int readFd = real::open(path, O_RDONLY | O_CLOEXEC, 0);
    if (readFd < 0) {
        return -1;
    }
    ssize_t result = static_cast<ssize_t>(count);
    unsigned char merged[4096];
    std::size_t done = 0;
    while (done < count) {
        std::size_t chunk = count - done < sizeof(merged) ? count - done : sizeof(merged);
        off_t where = at + static_cast<off_t>(done);
        ssize_t got = ::pread(readFd, merged, chunk, where);
        if (got < 0) {
            result = done > 0 ? static_cast<ssize_t>(done) : -1;
            break;
        }
        for (std::size_t i = 0; i < chunk; ++i) {
            merged[i] =
                static_cast<std::size_t>(got) > i ? merged[i] & data[done + i] : data[done + i];
        }
        ssize_t written = real::pwrite(fd, merged, chunk, where);
        if (written <= 0) {
            result = done > 0 ? static_cast<ssize_t>(done) : -1;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    int error = errno;
    real::close(readFd);
    errno = error;
    return result;
}

} // namespace

// A null path is never a device.
int mtd_index_of_open_path(const char *path) {
    return path != nullptr ? mtd_index_of_path(path) : -1;
}

// Untracked paths, index -1, never consume an open_fail fault.
bool mtd_open_fails(int index) {
    return index >= 0 && take_fault("open_fail", static_cast<unsigned>(index));
}

// Opening /dev/mtdN therefore never creates or empties the backing file; other paths keep their
// flags.
int mtd_open_flags(int index, int flags) {
    return index >= 0 ? flags & ~(O_CREAT | O_TRUNC) : flags;
}

// Resolving through /proc/self/fd maps any spelling of the path to /dev/mtdN, and only regular
// files count. A descriptor that is not a device stores 0, which clears any entry left by an
// earlier descriptor with the same number.
void mtd_track(int fd) {
    if (!tracked(fd)) {
        return;
    }
    char link[32];
    char target[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    ssize_t length = ::readlink(link, target, sizeof(target) - 1);
    int index = -1;
    if (length > 0) {
        target[length] = '\0';
        index = mtd_index_of_path(target);
    }
    struct stat status {};
    if (index >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        index = -1;
    }
    // The stored value is index + 1, so 0 means untracked.
    gDeviceOfFd[fd].store(static_cast<std::int16_t>(index + 1));
}

void mtd_forget(int fd) {
    if (tracked(fd)) {
        gDeviceOfFd[fd].store(0);
    }
}

// When fd is out of range, the target is cleared rather than left holding a stale entry.
void mtd_copy(int fd, int target) {
    if (tracked(target)) {
        gDeviceOfFd[target].store(tracked(fd) ? gDeviceOfFd[fd].load() : std::int16_t{0});
    }
}

// An untracked slot holds 0, so subtracting 1 yields -1.
int mtd_index_of_fd(int fd) {
    return tracked(fd) ? gDeviceOfFd[fd].load() - 1 : -1;
}

// Checks run in a fixed order: layout, then partition (ENODEV), then a null argument (EFAULT, even
// for unknown requests), then dispatch.
int mtd_ioctl(int fd, int index, unsigned long request, void *argument) {
    FlashLayout layout;
    if (!load_flash_layout(&layout)) {
        return fail(ENODEV);
    }
    FlashPartition *part = find_partition(layout, static_cast<unsigned>(index));
    if (part == nullptr) {
        return fail(ENODEV);
    }
    if (argument == nullptr) {
        return fail(EFAULT);
    }
    switch (request) {
    case MEMGETINFO:
        return get_info(fd, *part, static_cast<mtd_info_user *>(argument));
    case MEMERASE:
        return erase(fd, *part, static_cast<const erase_info_user *>(argument));
    case MEMLOCK:
        return lock(fd, *part, static_cast<const erase_info_user *>(argument), "lock");
    case MEMUNLOCK:
        return lock(fd, *part, static_cast<const erase_info_user *>(argument), "unlock");
    // Injected resize and FIS faults fire before the argument is validated.
    case kMtdModifyPartitionSize:
        if (take_fault("resize_fail", part->index)) {
            return fail(EIO);
        }
        return modify_partition_size(fd, layout, *part,
                                     static_cast<const PartitionGeometry *>(argument));
    case kMtdModifyFisEntry:
        if (take_fault("fis_fail", part->index)) {
            return fail(EIO);
        }
        return modify_fis_entry(layout, static_cast<const FisEntryUpdate *>(argument));
    default:
        return fail(ENOTTY);
    }
}

// A negative offset means the current file position. A zero count answers 0 even past the end. A
// write reaching past the end is clamped: with size 0x10000, at 0xFFF0 and count 32, 16 bytes are
// written. The lock is checked last.
ssize_t mtd_write(int fd, int index, const void *data, std::size_t count, off_t offset) {
    off_t at = offset >= 0 ? offset : ::lseek(fd, 0, SEEK_CUR);
    off_t size = device_size(fd);
    if (at < 0 || size < 0) {
        return -1;
    }
    if (count == 0) {
        return 0;
    }
    if (at >= size) {
        return fail(ENOSPC);
    }
    if (static_cast<std::uint64_t>(size - at) < count) {
        count = static_cast<std::size_t>(size - at);
    }
    if (is_locked(static_cast<unsigned>(index))) {
        return fail(EROFS);
    }
    ssize_t written =
        write_clearing_bits(fd, index, static_cast<const unsigned char *>(data), count, at);
    // write_clearing_bits writes at explicit offsets and never moves the file position, so a
    // write-style call advances it here.
    if (written > 0 && offset < 0) {
        ::lseek(fd, at + written, SEEK_SET);
    }
    // After a successful write, the injected corruption overwrites the byte at `at` with the
    // inverse of the first data byte (0x5A becomes 0xA5). The count reported is unchanged.
    if (written > 0 && take_fault("write_corrupt", static_cast<unsigned>(index))) {
        unsigned char corrupted =
            static_cast<unsigned char>(*static_cast<const unsigned char *>(data) ^ 0xFF);
        real::pwrite(fd, &corrupted, 1, at);
    }
    return written;
}

} // namespace tarnsim
