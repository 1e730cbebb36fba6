/*
 * Table-driven checks of the DHCP server settings built for the access point bridge from its
 * address and mask. Each successful case expects the range to start one past the bridge address
 * and end one below the subnet's broadcast address. Those cases also expect the bridge as DNS and
 * router, fixed lease values and empty domain and second DNS. Malformed input or no room after the
 * address gives 0.
 */
#include "tarnwireless/wifi_ap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RangeCase {
    const char *addr;
    const char *mask;
    int result;
    const char *start;
    const char *end;
};

class ApDhcpRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ApDhcpRange, RangeFromBridgeAddressAndMask) {
    const RangeCase &c = GetParam();
    TARN_DHCP_SERVER_CONF conf{};
    ASSERT_EQ(TARNWirelessAPDhcpServerConfBuild("lbr0", c.addr, c.mask, &conf), c.result);
    // Failing cases stop here, so their start and end strings are never compared.
    if (c.result != 1) {
        return;
    }
    EXPECT_STREQ(conf.szRangeStart, c.start);
    EXPECT_STREQ(conf.szRangeEnd, c.end);
    EXPECT_EQ(conf.blEnabled, 1);
    EXPECT_EQ(conf.extra, 30);
    EXPECT_EQ(conf.leaseTime, 86400);
    EXPECT_STREQ(conf.szInterface, "lbr0");
    EXPECT_STREQ(conf.szTag, "lbr0");
    EXPECT_STREQ(conf.szDns1, c.addr);
    EXPECT_STREQ(conf.szRouter, c.addr);
    EXPECT_STREQ(conf.szNetmask, c.mask);
    EXPECT_STREQ(conf.szDomain, "");
    EXPECT_STREQ(conf.szDns2, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ApDhcpRange,
    ::testing::Values(RangeCase{"10.1.14.1", "255.255.255.0", 1, "10.1.14.2", "10.1.14.254"},
                      RangeCase{"192.168.0.100", "255.255.0.0", 1, "192.168.0.101",
                                "192.168.255.254"},
                      RangeCase{"10.0.0.5", "255.255.255.248", 1, "10.0.0.6", "10.0.0.6"},
                      /* the next address wraps to .0, outside this small subnet */
                      RangeCase{"10.0.0.255", "255.255.255.248", 0, "", ""},
                      /* the last usable address leaves nothing after it */
                      RangeCase{"10.1.14.254", "255.255.255.0", 0, "", ""},
                      RangeCase{"10.1.14", "255.255.255.0", 0, "", ""},
                      RangeCase{"10.1.14.1", "mask", 0, "", ""},
                      RangeCase{"", "255.255.255.0", 0, "", ""}));

// A null name, address or output record each gives 0.
TEST(ApDhcpRange, MissingArgumentsAreRefused) {
    TARN_DHCP_SERVER_CONF conf{};
    EXPECT_EQ(TARNWirelessAPDhcpServerConfBuild(nullptr, "10.1.14.1", "255.255.255.0", &conf), 0);
    EXPECT_EQ(TARNWirelessAPDhcpServerConfBuild("lbr0", nullptr, "255.255.255.0", &conf), 0);
    EXPECT_EQ(TARNWirelessAPDhcpServerConfBuild("lbr0", "10.1.14.1", "255.255.255.0", nullptr), 0);
}

} // namespace
