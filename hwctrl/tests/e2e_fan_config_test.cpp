// The fan controller setup read from hardware descriptions, realistic and broken, through the
// tool inside the appliance (the fan count comes from the model's capabilities).
#include <string>

#include "e2e_support.h"

namespace {

// A full description for a model whose capabilities give two fans. Its mappings mix an ebox entry,
// a capitalised PWM2 and a third internal fan. The printed form below keeps only the first two
// internal mappings, and PWM2 prints as pwm=2.
const char *const kRealistic = R"(<?xml version="1.0"?>
<vexad model="DS-2bay">
  <fan_config hw_version="DS-2bay-r2" type="dual_mode_low_stop_internal" full_speed="62"
              full_speed_hyst="5" peci_offset="-3" skip_check_temp="45" vendor="x">
    <alert_config name="disk" alert_temp="58" shutdown_temp="61" threshold="3" period="10"/>
    <alert_config name="CPU" alert_temp="90" shutdown_temp="95" threshold="2" period="5"/>
    <sensor_config name="peci0" min="40" therm="85" range="20" crit_hyst="4"/>
    <sensor_config name="Remote1" min="35" therm="60" range="15" crit_hyst="3"/>
    <pwm_config name="pwm1" sensor_type="allsensor" high_freq="yes" pwm_duty_low="30"
                pwm_duty_high="255" pwm_min_below_tmin="no"/>
    <pwm_config name="pwm2" sensor_type="remote2local" pwm_duty_low="0" pwm_duty_high="200"/>
    <fan_mapping_config name="internal" order="1" pwm="pwm1"/>
    <fan_mapping_config name="ebox" order="9" pwm="pwm3"/>
    <fan_mapping_config name="internal" order="2" pwm="PWM2"/>
    <fan_mapping_config name="internal" order="3" pwm="pwm3"/>
  </fan_config>
</vexad>
)";

// Derived values in the expected output: full_speed_off is full_speed minus full_speed_hyst, 62 −
// 5 = 57. Each sensor's crit_hyst prints as therm minus the given value, 85 − 4 = 81 and 60 − 3 =
// 57. pwm2 gives no high_freq or pwm_min_below_tmin and prints high_freq=0 and min_below_tmin=1,
// the same values an empty pwm_config prints in the unknown-names case.
const char *const kRealisticPrinted = "type=2\nhw_version=DS-2bay-r2\nfull_speed=62\n"
                                      "full_speed_off=57\npeci_offset=-3\nskip_check_temp=45\n"
                                      "alert name=2 warning=58 shutdown=61 threshold=3 period=10\n"
                                      "alert name=3 warning=90 shutdown=95 threshold=2 period=5\n"
                                      "sensor input=0 min=40 therm=85 range=20 crit_hyst=81\n"
                                      "sensor input=4 min=35 therm=60 range=15 crit_hyst=57\n"
                                      "pwm type=1 control=9 high_freq=1 duty_low=30 duty_high=255 "
                                      "min_below_tmin=0\n"
                                      "pwm type=2 control=10 high_freq=0 duty_low=0 duty_high=200 "
                                      "min_below_tmin=1\n"
                                      "fan order=1 pwm=1\nfan order=2 pwm=2\n";

// One run of a description: the model's fan count written before the run, the exit status
// expected, and the text checked against the output.
struct DescriptionCase {
    const char *what;
    std::string xml;
    const char *fans; /* "fan_num" of the model, nullptr: none */
    int status;
    std::string out; /* whole standard output on success, else a part of standard error */
};

// Each parameter gets its own emulated appliance, because ApplianceTest builds a new root in
// SetUp.
class FanConfigDescription : public hwtest::ApplianceTest,
                             public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(FanConfigDescription, ParsedOrRefused) {
    const DescriptionCase &c = GetParam();
    // The fan count is the only capability written. A null count leaves the file out, and the
    // model-without-a-fan-count case expects that to fail with bad fan_config.
    if (c.fans != nullptr) {
        root_->write("/etc.defaults/tarninfo.conf", std::string("fan_num=\"") + c.fans + "\"\n");
    }
    root_->write("/tmp/description.xml", c.xml);
    // The adt subcommand reads the description at this path inside the appliance.
    tarnsim::RunResult result = tool({"adt", "/tmp/description.xml"});
    // Standard error is streamed with the status, so a failing case shows why the tool refused.
    EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.err;
    // Success output is compared whole, so field order and every newline count. Refusals are only
    // searched for a fragment of standard error, either an error code or a phrase.
    if (c.status == 0) {
        EXPECT_EQ(result.out, c.out) << c.what;
    } else {
        EXPECT_NE(result.err.find(c.out), std::string::npos) << c.what << "\n" << result.err;
    }
}

// Test names are case plus the index, since the what texts hold spaces. With full_speed_hyst
// before full_speed, the offset is taken while full_speed is still 0, so 0 − 4 = −4. A
// 40-character version keeps its first 31. After the ebox mapping only the unnamed one prints, as
// order 4 pwm 2. 61C, 256 for a duty, −5 for a period, 99999999999 above INT_MAX (2147483647), an
// unknown type and the fan count two all report error 0x3100. 2 << 20 = 2097152 spaces are refused
// as too large.
INSTANTIATE_TEST_SUITE_P(
    Cases, FanConfigDescription,
    ::testing::Values(
        DescriptionCase{"realistic description", kRealistic, "2", 0, kRealisticPrinted},
        DescriptionCase{"hysteresis before the temperature counts from 0",
                        R"(<fan_config full_speed_hyst="4" full_speed="60"/>)", "1", 0,
                        "type=0\nhw_version=\nfull_speed=60\nfull_speed_off=-4\npeci_offset=0\n"
                        "skip_check_temp=0\nfan order=0 pwm=0\n"},
        DescriptionCase{"unknown names take the unknown values",
                        R"(<fan_config><alert_config name="psu"/><sensor_config name="x"/>)"
                        R"(<pwm_config name="pwm4" sensor_type="y"/></fan_config>)",
                        "1", 0,
                        "type=0\nhw_version=\nfull_speed=0\nfull_speed_off=0\npeci_offset=0\n"
                        "skip_check_temp=0\n"
                        "alert name=0 warning=0 shutdown=0 threshold=0 period=0\n"
                        "sensor input=7 min=0 therm=0 range=0 crit_hyst=0\n"
                        "pwm type=0 control=1 high_freq=0 duty_low=0 duty_high=0 "
                        "min_below_tmin=1\nfan order=0 pwm=0\n"},
        DescriptionCase{"a foreign mapping's order before its name is overwritten by the next",
                        R"(<fan_config><fan_mapping_config order="7" name="ebox" pwm="pwm3"/>)"
                        R"(<fan_mapping_config order="4" pwm="pwm2"/></fan_config>)",
                        "1", 0,
                        "type=0\nhw_version=\nfull_speed=0\nfull_speed_off=0\npeci_offset=0\n"
                        "skip_check_temp=0\nfan order=4 pwm=2\n"},
        DescriptionCase{"a long hardware version is cut to 31 characters",
                        R"(<fan_config hw_version="0123456789012345678901234567890123456789"/>)",
                        "1", 0,
                        "type=0\nhw_version=0123456789012345678901234567890\nfull_speed=0\n"
                        "full_speed_off=0\npeci_offset=0\nskip_check_temp=0\nfan order=0 pwm=0\n"},
        DescriptionCase{"non-numeric temperature", R"(<fan_config full_speed="hot"/>)", "1", 1,
                        "error 0x3100"},
        DescriptionCase{"trailing junk after a number",
                        R"(<fan_config><alert_config shutdown_temp="61C"/></fan_config>)", "1", 1,
                        "error 0x3100"},
        DescriptionCase{"duty cycle beyond a byte",
                        R"(<fan_config><pwm_config pwm_duty_high="256"/></fan_config>)", "1", 1,
                        "error 0x3100"},
        DescriptionCase{"negative period",
                        R"(<fan_config><alert_config period="-5"/></fan_config>)", "1", 1,
                        "error 0x3100"},
        DescriptionCase{"temperature beyond an int", R"(<fan_config full_speed="99999999999"/>)",
                        "1", 1, "error 0x3100"},
        DescriptionCase{"unknown controller type", R"(<fan_config type="triple_mode"/>)", "1", 1,
                        "error 0x3100"},
        DescriptionCase{"a model without a fan count", R"(<fan_config full_speed="60"/>)", nullptr,
                        1, "bad fan_config"},
        DescriptionCase{"a fan count that is no number", R"(<fan_config/>)", "two", 1,
                        "error 0x3100"},
        DescriptionCase{"no fan_config element", R"(<vexad><disk/></vexad>)", "1", 1,
                        "has no fan_config element"},
        DescriptionCase{"duplicate attribute", R"(<fan_config full_speed="1" full_speed="2"/>)",
                        "1", 1, "not a well-formed XML document"},
        DescriptionCase{"truncated document", R"(<vexad><fan_config full_speed="60">)", "1", 1,
                        "not a well-formed XML document"},
        DescriptionCase{"huge document",
                        "<vexad>" + std::string(2 << 20, ' ') + "<fan_config/></vexad>", "1", 1,
                        "too large"}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace
