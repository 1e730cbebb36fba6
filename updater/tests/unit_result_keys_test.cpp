/*
 * Pins UPDTResultKeyGet to the key table the user interface expects: each code from 0 to 50 must
 * give its key string, and codes outside that span give null. The table is written as inclusive
 * ranges, and several keys, such as error_update_unknown and error_patch, cover more than one
 * range.
 */
#include <gtest/gtest.h>

#include <string>

#include "result_keys.h"

namespace {

// The table as the user interface knows it, written as code ranges.
struct KeyRange {
    int first;
    int last;
    const char *key;
};

// The ranges run without gap or overlap from 0 to 50, which makes 51 codes in 33 rows.
constexpr KeyRange kRanges[] = {
    {0, 0, "upgrade_success"},
    {1, 3, "error_dirop"},
    {4, 5, "error_bootmediaop"},
    {6, 6, "error_read_ver"},
    {7, 7, "error_read_patch_ver"},
    {8, 8, "error_read_mod"},
    {9, 9, "error_read_patch_mod"},
    {10, 10, "error_version"},
    {11, 11, "error_model"},
    {12, 12, "error_company"},
    {13, 13, "error_patch"},
    {14, 14, "error_update_unknown"},
    {15, 15, "error_bkp_bootmedia"},
    {16, 16, "error_bootmedia_space"},
    {17, 17, "error_update_unknown"},
    {18, 19, "error_bootmediaop"},
    {20, 22, "error_update_unknown"},
    {23, 23, "error_memory"},
    {24, 24, "error_reboot"},
    {25, 25, "error_ha_remote"},
    {26, 26, "error_patch"},
    {27, 31, "error_update_unknown"},
    {32, 32, "error_mkfs"},
    {33, 33, "error_patch"},
    {34, 35, "error_mkfs"},
    {36, 40, "error_update_unknown"},
    {41, 41, "error_apply_lock"},
    {42, 45, "error_update_unknown"},
    {46, 46, "error_download"},
    {47, 47, "error_update_unknown"},
    {48, 48, "error_upgrade_local_volume_abnormal"},
    {49, 49, "error_ha_is_not_healthy"},
    {50, 50, "error_update_unknown"},
};

TEST(ResultKeys, EveryCodeHasItsKey) {
    int covered = 0;
    for (const KeyRange &range : kRanges) {
        for (int code = range.first; code <= range.last; ++code) {
            // Checked first because building a std::string from a null pointer is undefined.
            ASSERT_NE(UPDTResultKeyGet(code), nullptr) << code;
            EXPECT_EQ(std::string(UPDTResultKeyGet(code)), range.key) << code;
            ++covered;
        }
    }
    // The count of checked codes must equal the table size the header declares, so a code the
    // routine knows but this table lacks fails here.
    EXPECT_EQ(covered, UPDT_RESULT_KEY_COUNT);
}

TEST(ResultKeys, CodesOutsideTheTableHaveNoKey) {
    // One code on each side just past the table.
    EXPECT_EQ(UPDTResultKeyGet(-1), nullptr);
    EXPECT_EQ(UPDTResultKeyGet(51), nullptr);
}

} // namespace
