// The test flags kept in the appliance's vendor area across runs of the tool.
#include <cstring>

#include "e2e_support.h"
#include "hwctrl/manutil.h"

namespace {

// The vendor area is a fixed 4096-byte file inside the appliance, and the flag record occupies its
// start.
constexpr const char *kArea = "/dev/tarn_vendor";
constexpr std::size_t kAreaSize = 4096;

class TestFlags : public hwtest::ApplianceTest {
  protected:
    // Every byte becomes 0xFF, which the tool reads as no status.
    void erase_area() { root_->write(kArea, std::string(kAreaSize, '\xFF'), 0600); }
    // Copies the leading bytes of the area over a record so that tests can check fields by name.
    TARN_TEST_FLAG stored() const {
        std::string area = root_->read(kArea);
        TARN_TEST_FLAG record;
        EXPECT_EQ(area.size(), kAreaSize);
        std::memcpy(&record, area.data(), sizeof(record));
        return record;
    }
};

// Setting FTF_FAN to 2 stores 2 in element 7 and 1 in element 0, and get prints it as Fail. Every
// byte past the record stays 0xFF, so the tool rewrites only the record.
TEST_F(TestFlags, AFailedItemIsStoredReadAndReported) {
    erase_area();
    ASSERT_EQ(tool({"flags", "set", "FTF_FAN", "2"}).status, 0);
    tarnsim::RunResult get = tool({"flags", "get", "FTF_FAN"});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.out, "Fail\n");
    tarnsim::RunResult list = tool({"flags", "list"});
    EXPECT_EQ(list.status, 0);
    /* the rest of an erased area reads as no status at all */
    EXPECT_NE(list.out.find("\n\nFinal Functional Test: True\n\t\tFTF_TEST_COMPLETE       : "
                            "Unknown"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("\t\tFTF_FAN                 : Fail\n"), std::string::npos);
    TARN_TEST_FLAG record = stored();
    EXPECT_EQ(record.rgFTFuncTestError[0], 1);
    EXPECT_EQ(record.rgFTFuncTestError[7], 2);
    EXPECT_EQ(root_->read(kArea).substr(sizeof(TARN_TEST_FLAG)),
              std::string(kAreaSize - sizeof(TARN_TEST_FLAG), '\xFF'));
}

// --keep preserves the burn-in memory counter, 7 here, while a plain reset makes the whole record
// equal to a value-initialised one.
TEST_F(TestFlags, ResetKeepsAWrittenRecordOnlyWhenAsked) {
    erase_area();
    ASSERT_EQ(tool({"flags", "set", "PTF_BEGIN", "1"}).status, 0);
    ASSERT_EQ(tool({"flags", "set", "pt_mem_cnt", "7"}).status, 0);
    ASSERT_EQ(tool({"flags", "reset", "--keep"}).status, 0);
    EXPECT_EQ(stored().uiPTBurninMemoryCounter, 7u);
    EXPECT_EQ(tool({"flags", "get", "pt_mem_cnt"}).out, "7\n");
    ASSERT_EQ(tool({"flags", "reset"}).status, 0);
    TARN_TEST_FLAG cleared{};
    TARN_TEST_FLAG record = stored();
    EXPECT_EQ(std::memcmp(&record, &cleared, sizeof(record)), 0);
}

// On an erased area, --keep does not carry 0xFFFFFFFF over: the counter comes out 0.
TEST_F(TestFlags, ResetKeepClearsAnErasedRecord) {
    erase_area();
    ASSERT_EQ(tool({"flags", "reset", "--keep"}).status, 0);
    EXPECT_EQ(stored().uiPTBurninMemoryCounter, 0u);
}

// An erased counter reads 4294967295, which is 0xFFFFFFFF; the tool prints it but still exits with
// 1.
TEST_F(TestFlags, AnErasedCounterIsPrintedButNotAValue) {
    erase_area();
    tarnsim::RunResult get = tool({"flags", "get", "pt_mem_cnt"});
    EXPECT_EQ(get.out, "4294967295\n");
    EXPECT_EQ(get.status, 1);
}

struct RefusalCase {
    const char *what;
    std::vector<std::string> words;
    std::string area; /* contents of the vendor area; "-" for none */
    const char *error;
};

class TestFlagRefusals : public TestFlags, public ::testing::WithParamInterface<RefusalCase> {};

// "-" leaves the vendor area absent. Otherwise the area is written first and must read back byte
// for byte after the refusal.
TEST_P(TestFlagRefusals, ClearErrorAndTheAreaUntouched) {
    const RefusalCase &c = GetParam();
    if (c.area != "-") {
        root_->write(kArea, c.area, 0600);
    }
    std::vector<std::string> words{"flags"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    tarnsim::RunResult result = tool(words);
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << c.what << ": " << result.err;
    if (c.area != "-") {
        EXPECT_EQ(root_->read(kArea), c.area) << c.what;
    }
}

// Errors are matched by code: 0x2000 for unknown item names, 0x0D00 for a value that is no number,
// 0x0900 for a missing area, and 0x0A00 for an area shorter than a record. Both 50 and 91 bytes
// are too short, and even reset leaves such an area as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, TestFlagRefusals,
    ::testing::Values(
        RefusalCase{"unknown item", {"set", "PTB_SATA", "1"}, std::string(256, '\0'), "0x2000"},
        RefusalCase{"unknown item read", {"get", "FTF_WIFI"}, std::string(256, '\0'), "0x2000"},
        RefusalCase{
            "value not a number", {"set", "FTF_USB", "ok"}, std::string(256, '\0'), "0x0D00"},
        RefusalCase{"no vendor area", {"list"}, "-", "0x0900"},
        RefusalCase{"no vendor area to set", {"set", "FTF_USB", "1"}, "-", "0x0900"},
        RefusalCase{"area shorter than a record", {"list"}, std::string(50, '\0'), "0x0A00"},
        RefusalCase{"short area is not rewritten", {"reset"}, std::string(91, '\x01'), "0x0A00"}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace
