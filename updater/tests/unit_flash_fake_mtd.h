/* Regular files that answer the MTD requests of the flash routines, for unit tests without the
 * emulated appliance: this test binary's ioctl() serves the files registered here and passes
 * every other descriptor on to the C library. Erase failures can be injected per file. */
#ifndef UPDATER_TESTS_UNIT_FLASH_FAKE_MTD_H
#define UPDATER_TESTS_UNIT_FLASH_FAKE_MTD_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mtd_access.h"

namespace tarntest {

/* One request that reached a fake device. */
struct MtdRequest {
    std::string path;
    unsigned long request;
    erase_info_user range;           // erase, lock and unlock
    TARN_MTD_PART_GEOMETRY geometry; // modify partition size
    TARN_FIS_ENTRY_UPDATE fisEntry;  // modify FIS entry
};

class FakeMtd {
  public:
    /* Registers the devices for the lifetime of the object; one set at a time. */
    FakeMtd();
    ~FakeMtd();
    FakeMtd(const FakeMtd &) = delete;
    FakeMtd &operator=(const FakeMtd &) = delete;

    /* Creates (or keeps) the file and serves it as a partition with this erase block size. */
    void add(const std::string &path, uint32_t eraseSize);
    /* The next count erase requests on the file fail with EIO. */
    void fail_erases(const std::string &path, int count);
    /* Called with each request as it reaches a device, before the device answers it. */
    void on_request(std::function<void(const MtdRequest &)> observer);
    /* Requests served so far, in order. */
    const std::vector<MtdRequest> &requests() const;
    /* Requests of one kind, in order. */
    std::vector<MtdRequest> requests_of(unsigned long request) const;
};

} // namespace tarntest

#endif
