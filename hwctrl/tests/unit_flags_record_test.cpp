// The test flag record's rules: reading items and counters, changes by name, the report.
#include <gtest/gtest.h>

#include <cstring>

#include "manutil/testflag_record.h"

namespace {

using hwctrl::SetResult;

// Every byte is set to 0xFF, the state that the production-begin test treats as an erased record.
TARN_TEST_FLAG erased() {
    TARN_TEST_FLAG record;
    std::memset(&record, 0xFF, sizeof(record));
    return record;
}

// Value 2 is a plain item, not a counter, and reads back as "Fail". Writing it also turns the
// Final Functional Test header in the report to True.
TEST(TestFlagRecord, FailedFanItemReadsFailAndMarksTheFinalFunctionalTest) {
    TARN_TEST_FLAG record{};
    ASSERT_EQ(hwctrl::apply_flag(record, "FTF_FAN", "2"), SetResult::Written);
    std::optional<hwctrl::FlagReading> reading = hwctrl::read_flag(record, "FTF_FAN");
    ASSERT_TRUE(reading);
    EXPECT_FALSE(reading->counter);
    EXPECT_EQ(reading->value, 2u);
    EXPECT_STREQ(hwctrl::status_text(static_cast<unsigned char>(reading->value)), "Fail");
    EXPECT_NE(hwctrl::flag_report(record).find("Final Functional Test: True"), std::string::npos);
}

// Each character of the string sets the entry at its position. For "0120x1", positions 0 to 3 take
// 0, 1, 2 and 0; the 'x' at position 4 skips that entry, so the preset 7 stays; position 5 takes
// 1. Index 6 lies beyond the string and stays 0.
TEST(TestFlagRecord, FinalFunctionalDigitsByPosition) {
    TARN_TEST_FLAG record{};
    record.rgFTFuncTestError[4] = 7;
    ASSERT_EQ(hwctrl::apply_flag(record, "ft_func_error", "0120x1"), SetResult::Written);
    const unsigned char expected[] = {0, 1, 2, 0, 7, 1, 0};
    EXPECT_EQ(std::memcmp(record.rgFTFuncTestError, expected, sizeof(expected)), 0);
}

// With 40 digits, writing stops at index 31 and does not spill into rgFTBurninError.
TEST(TestFlagRecord, ADigitStringLongerThanTheAreaStopsAtItsEnd) {
    TARN_TEST_FLAG record{};
    ASSERT_EQ(hwctrl::apply_flag(record, "ft_func_error", std::string(40, '2')),
              SetResult::Written);
    EXPECT_EQ(record.rgFTFuncTestError[31], 2);
    EXPECT_EQ(record.rgFTBurninError[0], 0);
}

// A name and value passed to apply_flag, the expected result, and whether any byte of the record
// should change.
struct SetCase {
    const char *name;
    const char *value;
    SetResult result;
    bool changed;
};

class TestFlagSet : public ::testing::TestWithParam<SetCase> {};

// The counter is preset to 5 so that the record is not all zero. A byte comparison of the whole
// record then catches any change, wanted or not.
TEST_P(TestFlagSet, ChangesOnlyWhatTheNameAddresses) {
    const SetCase &c = GetParam();
    TARN_TEST_FLAG record{};
    record.uiPTBurninMemoryCounter = 5;
    TARN_TEST_FLAG before = record;
    EXPECT_EQ(hwctrl::apply_flag(record, c.name, c.value), c.result) << c.name;
    EXPECT_EQ(std::memcmp(&before, &record, sizeof(record)) != 0, c.changed) << c.name;
}

// Names are case-sensitive, and PTB_SATA is unknown even though FTB_SATA exists. FTF_FAN with 3 or
// -1, and FTF_TESTED with 1, report Written yet leave the record as it was. Counter values must be
// plain non-negative decimals within 32 bits: "12x", "-1" and 4294967296 are refused. Only
// PTF_COMPLETE here changes a byte.
INSTANTIATE_TEST_SUITE_P(Cases, TestFlagSet,
                         ::testing::Values(SetCase{"PTB_SATA", "1", SetResult::UnknownName, false},
                                           SetCase{"ftf_fan", "1", SetResult::UnknownName, false},
                                           SetCase{"FTF_FAN", "3", SetResult::Written, false},
                                           SetCase{"FTF_FAN", "-1", SetResult::Written, false},
                                           SetCase{"FTF_FAN", "pass", SetResult::BadValue, false},
                                           SetCase{"FTF_FAN", "", SetResult::BadValue, false},
                                           SetCase{"FTF_TESTED", "1", SetResult::Written, false},
                                           SetCase{"pt_mem_cnt", "12x", SetResult::BadValue, false},
                                           SetCase{"pt_mem_cnt", "-1", SetResult::BadValue, false},
                                           SetCase{"pt_mem_cnt", "4294967296", SetResult::BadValue,
                                                   false},
                                           SetCase{"PTF_COMPLETE", "1", SetResult::Written, true}));

// Writing a counter stores the value and also sets entry 0 of that section's error array to 1. The
// full 32-bit maximum is accepted. Reading a counter back reports counter as true.
TEST(TestFlagRecord, CountersMarkTheirTestAsRun) {
    TARN_TEST_FLAG record{};
    ASSERT_EQ(hwctrl::apply_flag(record, "pt_dma_cnt", "42"), SetResult::Written);
    EXPECT_EQ(record.uiPTBurninDMACounter, 42u);
    EXPECT_EQ(record.rgPTBurninError[0], 1);
    ASSERT_EQ(hwctrl::apply_flag(record, "ft_burnin_cnt", "4294967295"), SetResult::Written);
    EXPECT_EQ(record.uiFTBurninCounter, 4294967295u);
    EXPECT_EQ(record.rgFTBurninError[0], 1);
    std::optional<hwctrl::FlagReading> reading = hwctrl::read_flag(record, "pt_dma_cnt");
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->counter);
    EXPECT_EQ(reading->value, 42u);
}

// PTF_BEGIN on an all-0xFF record first zeroes the whole record, then sets its own entry.
// PTF_COMPLETE does no such clearing: the burn-in counter keeps 0xFFFFFFFF and only its own entry
// becomes 1.
TEST(TestFlagRecord, BeginningProductionOnAnErasedRecordClearsItFirst) {
    TARN_TEST_FLAG record = erased();
    ASSERT_EQ(hwctrl::apply_flag(record, "PTF_BEGIN", "1"), SetResult::Written);
    TARN_TEST_FLAG expected{};
    expected.rgPTFuncTestError[0] = 1;
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof(record)), 0);

    TARN_TEST_FLAG other = erased();
    ASSERT_EQ(hwctrl::apply_flag(other, "PTF_COMPLETE", "1"), SetResult::Written);
    EXPECT_EQ(other.uiFTBurninCounter, 0xFFFFFFFFu);
    EXPECT_EQ(other.rgPTFuncTestError[1], 1);
}

// The digit-string name is accepted by apply_flag, but read_flag returns nothing for it, the same
// as for an unknown name.
TEST(TestFlagRecord, UnknownNamesAreNotRead) {
    TARN_TEST_FLAG record{};
    EXPECT_FALSE(hwctrl::read_flag(record, "PTB_SATA"));
    EXPECT_FALSE(hwctrl::read_flag(record, "ft_func_error"));
}

// Values 0, 1 and 2 have their own texts, and 0xFF falls to "Unknown".
TEST(TestFlagRecord, StatusTexts) {
    EXPECT_STREQ(hwctrl::status_text(0), "NotTest");
    EXPECT_STREQ(hwctrl::status_text(1), "Pass");
    EXPECT_STREQ(hwctrl::status_text(2), "Fail");
    EXPECT_STREQ(hwctrl::status_text(0xFF), "Unknown");
}

// An all-zero record gives four False headers separated by blank lines, with a trailing newline.
TEST(TestFlagRecord, ReportOfAnEmptyRecord) {
    EXPECT_EQ(hwctrl::flag_report(TARN_TEST_FLAG{}),
              "ZavAzad Test: False\n\nPre Burn-in Test: False\n\nFinal Functional Test: "
              "False\n\nFinal Burn-in Test: False\n");
}

// Every section gets at least one item so that all headers read True. Setting rgFTFuncTestError[2]
// to 9 shows that an out-of-range value prints as "Unknown" under FTF_MODEL. Item names are padded
// to one column width, and each counter line precedes the items that follow it in its section.
TEST(TestFlagRecord, ReportOfARecordWithEveryTestRun) {
    TARN_TEST_FLAG record{};
    for (const char *name : {"PTF_BEGIN", "PTF_COMPLETE", "PTB_MEMORY_TEST", "FTB_SATA"}) {
        ASSERT_EQ(hwctrl::apply_flag(record, name, "1"), SetResult::Written);
    }
    ASSERT_EQ(hwctrl::apply_flag(record, "pt_mem_cnt", "3"), SetResult::Written);
    ASSERT_EQ(hwctrl::apply_flag(record, "pt_dma_cnt", "4"), SetResult::Written);
    ASSERT_EQ(hwctrl::apply_flag(record, "ft_burnin_cnt", "9"), SetResult::Written);
    ASSERT_EQ(hwctrl::apply_flag(record, "PTB_NETWORK_CRC", "2"), SetResult::Written);
    ASSERT_EQ(hwctrl::apply_flag(record, "FTF_USB", "2"), SetResult::Written);
    record.rgFTFuncTestError[2] = 9;
    std::string report = hwctrl::flag_report(record);
    const char *expectedStart = "ZavAzad Test: True"
                                "\n\t\tPTF_BEGIN               : True"
                                "\n\t\tPTF_COMPLETE            : True"
                                "\n\nPre Burn-in Test: True"
                                "\n\tMemory Test Counter: 3"
                                "\n\t\tPTB_MEMORY_TEST         : Pass"
                                "\n\tDMA Test Counter: 4"
                                "\n\t\tPTB_FILE_CHECKSUM       : NotTest"
                                "\n\t\tPTB_NETWORK_CRC         : Fail"
                                "\n\nFinal Functional Test: True"
                                "\n\t\tFTF_TEST_COMPLETE       : NotTest"
                                "\n\t\tFTF_MODEL               : Unknown"
                                "\n\t\tFTF_VERSION             : NotTest"
                                "\n\t\tFTF_USB                 : Fail";
    // Only the start and end are compared; the middle lists the remaining final functional items.
    EXPECT_EQ(report.substr(0, std::strlen(expectedStart)), expectedStart);
    const char *expectedEnd = "\n\t\tFTF_TRANSCODING         : NotTest"
                              "\n\nFinal Burn-in Test: True"
                              "\n\tBurnin Test Counter: 9"
                              "\n\t\tFTB_SAMBA_FILE_COPY     : NotTest"
                              "\n\t\tFTB_FILE_CHECKSUM       : NotTest"
                              "\n\t\tFTB_SATA                : Pass"
                              "\n\t\tFTB_NETWORK_CRC         : NotTest\n";
    // Guards the subtraction below: a shorter report would wrap the unsigned position and make
    // substr throw.
    ASSERT_GE(report.size(), std::strlen(expectedEnd));
    EXPECT_EQ(report.substr(report.size() - std::strlen(expectedEnd)), expectedEnd);
}

// The final functional entries must carry an index equal to their array position, so that name
// lookups and positional digits address the same byte.
TEST(TestFlagTables, LengthsAndIndexes) {
    EXPECT_EQ(PTFErrorLength, 2);
    EXPECT_EQ(PTBErrorLength, 4);
    EXPECT_EQ(FTFErrorLength, 22);
    EXPECT_EQ(FTBErrorLength, 5);
    for (int i = 0; i < FTFErrorLength; ++i) {
        EXPECT_EQ(FTFError[i].index, i) << FTFError[i].szName;
    }
}

} // namespace
