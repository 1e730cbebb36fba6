// Firewall service definitions: composing checks every field; writing adds or replaces the
// service's section, on files in a temporary directory.
#include <gtest/gtest.h>
#include <string>

#include "section_test_support.h"
#include "tarnsdk/service_def.h"
#include "temp_dir.h"

namespace {

using tarntest::read_file;
using tarntest::write_file;

// The helper uses EXPECT_EQ rather than ASSERT_EQ, so a failed compose is recorded but the
// definition is still returned. It composes one UDP port entry with destination 69 and a null
// source. The title key and the description key are each given as a section and a key.
TARN_SERVICE_DEF tftp() {
    TARN_SERVICE_PORT port{};
    EXPECT_EQ(TARNServicePortCompose(&port, "udp", "69", nullptr), 0);
    TARN_SERVICE_DEF def{};
    EXPECT_EQ(TARNServiceDefCompose(&def, "TFTP", "firewall", "firewall_service_opt_tftp", "TFTP",
                                    "firewall", "firewall_service_desc_tftp", 1, &port),
              0);
    return def;
}

TEST(ServiceDef, SectionIsAddedThenReplacedAndOthersStay) {
    tarntest::TempDir dir;
    const TARN_SERVICE_DEF def = tftp();
    // The directory starts empty, so this first call has to create tftp.sc holding the new
    // section.
    ASSERT_EQ(TARNServiceDefSet(dir.path().c_str(), "tftp.sc", "TFTP", &def), 0);
    const std::string first = read_file(dir.file("tftp.sc"));
    EXPECT_NE(first.find("[TFTP]\n"), std::string::npos) << first;
    // Each key sits on its own tab-indented line with a quoted value. The section and key of
    // title_key and desc_key are joined by a colon, and the null source port comes out as an empty
    // src.ports value.
    for (const char *line :
         {"\ttitle=\"TFTP\"\n", "\ttitle_key=\"firewall:firewall_service_opt_tftp\"\n",
          "\tdesc_key=\"firewall:firewall_service_desc_tftp\"\n", "\tport_forward=\"yes\"\n",
          "\tprotocol=\"udp\"\n", "\tdst.ports=\"69\"\n", "\tsrc.ports=\"\"\n"}) {
        EXPECT_NE(first.find(line), std::string::npos) << line;
    }
    // An unrelated section is put in front so that the second call can show two things: it
    // replaces [TFTP] rather than appending a copy, and it keeps [Other] byte for byte.
    write_file(dir.file("tftp.sc"), "[Other]\n\ttitle=\"x\"\n" + first);
    ASSERT_EQ(TARNServiceDefSet(dir.path().c_str(), "tftp.sc", "TFTP", &def), 0);
    EXPECT_EQ(read_file(dir.file("tftp.sc")), "[Other]\n\ttitle=\"x\"\n" + first);
}

TEST(ServiceDef, BadFieldsAreRefused) {
    TARN_SERVICE_PORT port{};
    struct PortCase {
        const char *protocol;
        const char *dst;
        const char *src;
    };
    // The cases are an unsupported protocol, an empty destination, a destination with extra text
    // after a semicolon, and a non-numeric source. Each one is refused with -1 and error code
    // 0x0D00.
    for (const PortCase &c : {PortCase{"icmp", "69", ""}, PortCase{"udp", "", ""},
                              PortCase{"udp", "69;reboot", ""}, PortCase{"tcp", "80", "a"}}) {
        EXPECT_EQ(TARNServicePortCompose(&port, c.protocol, c.dst, c.src), -1) << c.dst;
        EXPECT_EQ(sectiontest::error_code(), "0x0D00");
    }
    // A comma list of protocols, a colon port range and a separate source port are all accepted.
    ASSERT_EQ(TARNServicePortCompose(&port, "tcp,udp", "80,8000:8010", "1024"), 0);
    TARN_SERVICE_DEF def{};
    // A double quote in the title is refused, and the next line shows the same for a newline in
    // the description.
    EXPECT_EQ(TARNServiceDefCompose(&def, "A\"B", "s", "k", "d", "s", "k", 1, &port), -1);
    EXPECT_EQ(TARNServiceDefCompose(&def, "A", "s", "k", "line\nbreak", "s", "k", 1, &port), -1);
    tarntest::TempDir dir;
    const TARN_SERVICE_DEF good = tftp();
    // A file name that climbs out of the directory is refused, and nothing at all is written in
    // the directory.
    EXPECT_EQ(TARNServiceDefSet(dir.path().c_str(), "../escape.sc", "TFTP", &good), -1);
    EXPECT_EQ(sectiontest::entries(dir.path()), std::vector<std::string>{});
}

} // namespace
