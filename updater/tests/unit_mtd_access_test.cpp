/*
 * Tests the low-level MTD routines against files in a temporary folder and a fake driver that
 * records requests. Covered are reading the FIS directory, looking up a device by partition name
 * and an entry index by name, reading device information, and the erase, lock, unlock, resize and
 * FIS-rewrite requests. Each test checks both the return value and the requests or file contents
 * left behind, so it also shows what a failing call must not do.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flash_image_tables.h"
#include "mtd_access.h"
#include "temp_dir.h"
#include "unit_flash_fake_mtd.h"
#include "unit_flash_fis_builder.h"

namespace {

// Six entries in the standard layout.
std::vector<TARN_FIS_ENTRY> six_entries() {
    return tarntest::fis_directory(tarntest::standard_layout());
}

// Called with a null buffer, the routine only counts: it returns the number of entries and stores
// the byte size, 6 × 256 = 1536. A second call with a buffer of that size copies the same entries
// byte for byte.
TEST(GetPartitionInfo, CountsThenCopiesTheDirectoryUpToTheErasedEntry) {
    tarntest::TempDir dir;
    std::string device = dir.file("mtd5");
    std::vector<TARN_FIS_ENTRY> entries = six_entries();
    // Bytes after the end mark are not part of the directory.
    tarntest::write_file(device, tarntest::fis_image(entries) + std::string(512, 'x'));

    size_t cb = 0;
    EXPECT_EQ(TARNMTDGetPartitionInfo(device.c_str(), nullptr, 0, &cb), 6);
    EXPECT_EQ(cb, 1536u);

    std::vector<TARN_FIS_ENTRY> copy(6);
    cb = 0;
    EXPECT_EQ(TARNMTDGetPartitionInfo(device.c_str(), copy.data(), 1536, &cb), 6);
    EXPECT_EQ(cb, 1536u);
    EXPECT_EQ(memcmp(copy.data(), entries.data(), 1536), 0);
}

// A directory needs an end mark and only whole entries. A non-null buffer must hold every entry,
// so 1535 or 0 bytes fail, while a null buffer with length 0 is the counting query. A directory
// holding only the end mark gives a count of 0, not an error.
TEST(GetPartitionInfo, FailsOnBadDirectoriesAndArguments) {
    tarntest::TempDir dir;
    std::string terminated = dir.file("terminated");
    std::string unterminated = dir.file("unterminated");
    std::string empty = dir.file("empty");
    std::string ragged = dir.file("ragged");
    tarntest::write_file(terminated, tarntest::fis_image(six_entries()));
    tarntest::write_file(unterminated, tarntest::fis_image(six_entries(), false));
    tarntest::write_file(empty, tarntest::fis_image({}));
    tarntest::write_file(ragged, tarntest::fis_image(six_entries(), false) + "short");
    std::vector<TARN_FIS_ENTRY> buffer(6);
    size_t cb = 0;
    const struct {
        const char *what;
        const char *path;
        void *buffer;
        size_t cbBuffer;
        size_t *pcb;
        int expected;
    } cases[] = {
        {"no end mark", unterminated.c_str(), nullptr, 0, &cb, -1},
        {"torn last entry", ragged.c_str(), nullptr, 0, &cb, -1},
        {"buffer too small", terminated.c_str(), buffer.data(), 1535, &cb, -1},
        {"buffer of length 0", terminated.c_str(), buffer.data(), 0, &cb, -1},
        {"no path", nullptr, nullptr, 0, &cb, -1},
        {"no out argument", terminated.c_str(), nullptr, 0, nullptr, -1},
        {"no device", dir.file("missing").c_str(), nullptr, 0, &cb, -1},
        {"empty directory", empty.c_str(), nullptr, 0, &cb, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TARNMTDGetPartitionInfo(c.path, c.buffer, c.cbBuffer, c.pcb), c.expected)
            << c.what;
    }
}

// Swaps the global name table for kTable during each test and restores the saved pointer in
// TearDown, even when a test sets the table to null.
class NameTable : public testing::Test {
  protected:
    void SetUp() override {
        saved_ = gMtdNameTable;
        gMtdNameTable = kTable;
    }
    void TearDown() override { gMtdNameTable = saved_; }

    static constexpr UPDT_MTD_NAME kTable[] = {
        {"RedBoot", "/dev/mtd0"}, {"RedBoot Config", "/dev/mtd4"}, {"", ""}, {"after", "/x"}};
    const UPDT_MTD_NAME *saved_ = nullptr;
};

// Matching is on whole names without regard to letter case, so "RedBoo" is not found. "after" lies
// behind the empty pair and is never reached. A null name gives null.
TEST_F(NameTable, DeviceByNameIgnoresLetterCaseAndStopsAtTheEmptyPair) {
    const struct {
        const char *name;
        const char *device;
    } cases[] = {
        {"RedBoot", "/dev/mtd0"}, {"REDBOOT", "/dev/mtd0"}, {"redboot config", "/dev/mtd4"},
        {"RedBoo", nullptr},      {"after", nullptr},       {nullptr, nullptr}};
    for (const auto &c : cases) {
        const char *found = SzUPDTGetDeviceByName(c.name);
        if (c.device == nullptr) {
            EXPECT_EQ(found, nullptr) << (c.name ? c.name : "(null)");
        } else {
            ASSERT_NE(found, nullptr) << c.name;
            EXPECT_STREQ(found, c.device) << c.name;
        }
    }
    // Null is restored in TearDown.
    gMtdNameTable = nullptr;
    EXPECT_EQ(SzUPDTGetDeviceByName("RedBoot"), nullptr);
}

// The first match wins, so "zimage" finds index 1, not 2. The compare covers all 16 name
// characters: a 15-character prefix does not match. Only the first count entries are searched, and
// a null name or a null directory gives -1.
TEST(GetIdxByName, FirstEntryOfTheNameIgnoringCase) {
    std::vector<TARN_FIS_ENTRY> entries = tarntest::fis_directory({{"RedBoot", 0, 1, 0},
                                                                   {"zImage", 1, 1, 0},
                                                                   {"ZIMAGE", 2, 1, 0},
                                                                   {"sixteen-chars-xy", 3, 1, 0}});
    const int count = static_cast<int>(entries.size());
    EXPECT_EQ(GetIdxByName("zimage", entries.data(), count), 1);
    EXPECT_EQ(GetIdxByName("redboot", entries.data(), count), 0);
    EXPECT_EQ(GetIdxByName("sixteen-chars-xy", entries.data(), count), 3);
    EXPECT_EQ(GetIdxByName("sixteen-chars-x", entries.data(), count), -1);
    EXPECT_EQ(GetIdxByName("zImage", entries.data(), 1), -1) << "only the first count entries";
    EXPECT_EQ(GetIdxByName(nullptr, entries.data(), count), -1);
    EXPECT_EQ(GetIdxByName("zImage", nullptr, count), -1);
}

// A buffer too small for the record, or a null one, is refused before the device is opened, so the
// fake records no request.
TEST(GetDeviceInfo, NeedsRoomForTheWholeRecord) {
    tarntest::TempDir dir;
    tarntest::FakeMtd mtd;
    std::string device = dir.file("mtd0");
    tarntest::write_file(device, std::string(0x40000, '\0'));
    mtd.add(device, 0x20000);
    unsigned char small[16];
    EXPECT_EQ(TARNMTDGetDeviceInfo(device.c_str(), small, sizeof(small)), -1);
    EXPECT_EQ(TARNMTDGetDeviceInfo(device.c_str(), nullptr, 32), -1);
    EXPECT_TRUE(mtd.requests().empty()) << "argument errors come before the device is opened";

    unsigned char buffer[40];
    // The buffer is filled with 0xAA so that the zero at its last byte shows the routine cleared
    // all of it, not just the record.
    memset(buffer, 0xAA, sizeof(buffer));
    ASSERT_EQ(TARNMTDGetDeviceInfo(device.c_str(), buffer, sizeof(buffer)), 0);
    mtd_info_user info;
    memcpy(&info, buffer, sizeof(info));
    EXPECT_EQ(info.size, 0x40000u);
    EXPECT_EQ(info.erasesize, 0x20000u);
    EXPECT_EQ(buffer[39], 0) << "the whole buffer is cleared first";
}

// Each request covers the range from 0 to the device size the driver reports. The erase leaves
// every byte at 0xFF.
TEST(MtdRequests, EraseLockAndUnlockCoverTheWholeDevice) {
    tarntest::TempDir dir;
    tarntest::FakeMtd mtd;
    std::string device = dir.file("mtd1");
    tarntest::write_file(device, std::string(0x40000, 'k'));
    mtd.add(device, 0x20000);

    ASSERT_EQ(TARNMTDErasePartition(device.c_str()), 0);
    EXPECT_EQ(tarntest::read_file(device), std::string(0x40000, '\xFF'));
    ASSERT_EQ(TARNMTDILock(device.c_str(), 1), 0);
    ASSERT_EQ(TARNMTDUnlock(device.c_str()), 0);
    const unsigned long expected[] = {MEMERASE, MEMLOCK, MEMUNLOCK};
    for (unsigned long request : expected) {
        std::vector<tarntest::MtdRequest> sent = mtd.requests_of(request);
        ASSERT_EQ(sent.size(), 1u) << std::hex << request;
        EXPECT_EQ(sent[0].range.start, 0u);
        EXPECT_EQ(sent[0].range.length, 0x40000u);
    }
    // Erase, lock and unlock each send MEMGETINFO, so none of them relies on another having asked
    // first.
    EXPECT_EQ(mtd.requests_of(MEMGETINFO).size(), 3u) << "each routine asks the size itself";
}

// A failed erase and a plain file without MTD geometry both leave the data as it was. Null paths,
// a null update and a missing device are refused.
TEST(MtdRequests, FailuresAreReportedAndNothingIsErasedWithoutTheGeometry) {
    tarntest::TempDir dir;
    tarntest::FakeMtd mtd;
    std::string device = dir.file("mtd1");
    std::string plainFile = dir.file("not-a-device");
    tarntest::write_file(device, std::string(0x20000, 'k'));
    tarntest::write_file(plainFile, std::string(0x20000, 'k'));
    mtd.add(device, 0x20000);
    mtd.fail_erases(device, 1);

    EXPECT_EQ(TARNMTDErasePartition(device.c_str()), -1);
    EXPECT_EQ(tarntest::read_file(device), std::string(0x20000, 'k'));
    EXPECT_EQ(TARNMTDErasePartition(plainFile.c_str()), -1) << "no MTD geometry";
    EXPECT_EQ(tarntest::read_file(plainFile), std::string(0x20000, 'k'));
    EXPECT_EQ(TARNMTDErasePartition(dir.file("missing").c_str()), -1);
    EXPECT_EQ(TARNMTDErasePartition(nullptr), -1);
    EXPECT_EQ(TARNMTDILock(plainFile.c_str(), 1), -1);
    EXPECT_EQ(TARNMTDModifyPartitionSize(plainFile.c_str(), 0, 0x20000), -1);
    TARN_FIS_ENTRY_UPDATE update{};
    EXPECT_EQ(TARNMTDModifyFISEntry(plainFile.c_str(), &update), -1);
    EXPECT_EQ(TARNMTDModifyFISEntry(device.c_str(), nullptr), -1);
    EXPECT_EQ(TARNMTDModifyPartitionSize(nullptr, 0, 0x20000), -1);
}

// Resize and FIS rewrite send exactly one request each, with no MEMGETINFO. The resize carries its
// offset and size to the partition. The rewrite carries the update record, byte for byte, to the
// directory device.
TEST(MtdRequests, DriverRequestsCarryTheirRecords) {
    tarntest::TempDir dir;
    tarntest::FakeMtd mtd;
    std::string partition = dir.file("mtd1");
    std::string directory = dir.file("mtd5");
    tarntest::write_file(partition, std::string(0x20000, '\0'));
    tarntest::write_file(directory, std::string(0x20000, '\0'));
    mtd.add(partition, 0x20000);
    mtd.add(directory, 0x20000);

    ASSERT_EQ(TARNMTDModifyPartitionSize(partition.c_str(), 0x40000, 0x220000), 0);
    TARN_FIS_ENTRY_UPDATE update{};
    memcpy(update.szName, "zImage", 6);
    update.ulFlashBase = 0x40000;
    update.ulSize = 0x220000;
    update.ulDataLength = 0x210000;
    ASSERT_EQ(TARNMTDModifyFISEntry(directory.c_str(), &update), 0);

    ASSERT_EQ(mtd.requests().size(), 2u);
    const tarntest::MtdRequest &resize = mtd.requests()[0];
    EXPECT_EQ(resize.request, 0x40084D16u);
    EXPECT_EQ(resize.path, partition);
    EXPECT_EQ(resize.geometry.ulOffset, 0x40000u);
    EXPECT_EQ(resize.geometry.ulSize, 0x220000u);
    const tarntest::MtdRequest &rewrite = mtd.requests()[1];
    EXPECT_EQ(rewrite.request, 0x401C4D17u);
    EXPECT_EQ(rewrite.path, directory);
    EXPECT_EQ(memcmp(&rewrite.fisEntry, &update, sizeof(update)), 0);
}

} // namespace
