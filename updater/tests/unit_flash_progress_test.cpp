#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash_patch.h"
#include "progress.h"
#include "unit_flash_model.h"

namespace {

using tarntest::m;

/* "P:60" of a progress file that holds "P:60:" and its padding. */
std::string progress_record() {
    std::string text = tarntest::read_file(SZF_UPDATE_PROGRESS);
    return text.substr(0, text.find(':', 2));
}

/* The standard flash model with a kernel grown by one erase block and a smaller root image. */
class FlashProgress : public tarntest::FlashModel {
  protected:
    void SetUp() override {
        FlashModel::SetUp();
        add_image("zImage", m(0x210000), 'Z');
        add_image("rd.bin", m(0x300000), 'R');
        ASSERT_EQ(UPDTInitPatchInfo(directory(), directory_count()), 0);
    }
};

// Progress is written at the start of every attempt, just before the partition is unlocked; each
// partition starts at 60 plus its share of the bytes written and read back before it.
TEST_F(FlashProgress, ApplyWritesSixtyPlusTheShareOfBytesDoneOncePerAttempt) {
    mtd_.fail_erases(device(2), 1);
    std::vector<std::string> atUnlock;
    mtd_.on_request([&](const tarntest::MtdRequest &request) {
        if (request.request == MEMUNLOCK) {
            atUnlock.push_back(progress_record());
        }
    });

    ASSERT_EQ(UPDTDoPatch(directory(), directory_count()), 0);

    // zImage moves 2 x 0x210000 of 2 x 0x510000 bytes: rd.gz starts at 60 + 40 x 33 / 81, 76.
    EXPECT_EQ(atUnlock, (std::vector<std::string>{"P:60", "P:76", "P:76"}));
}

} // namespace
