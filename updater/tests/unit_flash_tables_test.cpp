/*
 * Checks which tables UPDTSetupPatchTables fills for each combination of boot flags: the flash
 * patch table, the eMMC patch table, the MTD name-to-device table and the FIS directory device.
 * Each case sets the global flags, rebuilds the tables and compares them after flattening them
 * into "part=file" and "name=device" strings. USB boot takes precedence over UBIFS, and UBIFS
 * takes precedence over eMMC.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash_image_tables.h"
#include "run_settings.h"

namespace {

struct BootFlags {
    int usbBoot;
    int ubifsRoot;
    int emmcBoot;
};

// The flags are reset to 0 after the tables are built, so a later case or test never inherits
// them.
void setup_tables(const BootFlags &flags) {
    gUsbBoot = flags.usbBoot;
    gUbifsRoot = flags.ubifsRoot;
    gEmmcBoot = flags.emmcBoot;
    UPDTSetupPatchTables();
    gUsbBoot = gUbifsRoot = gEmmcBoot = 0;
}

// Writes "!" after entries marked mandatory, so a single string comparison also checks that flag.
std::vector<std::string> parts(const PATCHINFO *pEntries, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(std::string(pEntries[i].part) + "=" + pEntries[i].file +
                        (pEntries[i].fmandatory ? "!" : ""));
    }
    return names;
}

// The walk stops at a null table or at the first pair with an empty name.
std::vector<std::string> devices() {
    std::vector<std::string> pairs;
    for (const UPDT_MTD_NAME *p = gMtdNameTable; p != nullptr && p->szName[0] != '\0'; ++p) {
        pairs.push_back(std::string(p->szName) + "=" + p->szDevice);
    }
    return pairs;
}

const std::vector<std::string> kFlashParts = {"RedBoot=RedBoot.msys!",
                                              "zImage=zImage!",
                                              "rd.gz=rd.bin!",
                                              "vendor=vendor!",
                                              "RedBoot Config=RedBoot Config!",
                                              "FIS Directory=FIS Directory!"};
const std::vector<std::string> kFlashDevices = {
    "RedBoot=/dev/mtd0", "zImage=/dev/mtd1",         "rd.gz=/dev/mtd2",
    "vendor=/dev/mtd3",  "RedBoot Config=/dev/mtd4", "FIS Directory=/dev/mtd5"};

TEST(PatchTables, EachBootMediumGetsItsImagesAndDevices) {
    const struct {
        const char *what;
        BootFlags flags;
        std::vector<std::string> patch;
        std::vector<std::string> emmc;
        std::vector<std::string> devices;
        std::string fisDevice;
    } cases[] = {
        {"USB boot wins",
         {1, 1, 1},
         {"hda1.tgz=hda1.tgz"},
         {},
         {"RedBoot=/dev/mtd0", "RedBoot Config=/dev/mtd1"},
         ""},
        {"UBIFS", {0, 1, 1}, {"hda1.tgz=hda1.tgz"}, {}, {}, ""},
        {"eMMC and flash",
         {0, 0, 1},
         kFlashParts,
         {"hda1.tgz=hda1.tgz"},
         kFlashDevices,
         "/dev/mtd5"},
        {"flash", {0, 0, 0}, kFlashParts, {}, kFlashDevices, "/dev/mtd5"},
    };
    for (const auto &c : cases) {
        setup_tables(c.flags);
        EXPECT_EQ(parts(gPatchInfo, gPatchCount), c.patch) << c.what;
        EXPECT_EQ(parts(gEmmcPatchInfo, gEmmcPatchCount), c.emmc) << c.what;
        EXPECT_EQ(devices(), c.devices) << c.what;
        EXPECT_EQ(std::string(gszDevMtdPartition), c.fisDevice) << c.what;
        // Each case also requires the patch table to end with an entry whose part is null, the end
        // mark that readers of the table stop at.
        EXPECT_EQ(gPatchInfo[gPatchCount].part, nullptr) << c.what << ": ends with an empty entry";
    }
}

} // namespace
