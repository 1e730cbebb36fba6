/*
 * Prepares the emulated flash appliance for the flash end-to-end tests and gives them checks over
 * the whole flash. SetUp installs the standard model with every partition locked, writes the
 * installed settings and adds the volume; the package appliance builds its package only after that
 * base setup. A snapshot from flash_contents taken before a run is what expect_flash_unchanged
 * compares against afterwards.
 */
#include "e2e_flash_support.h"

namespace e2e {

void FlashAppliance::SetUp() {
    UpdaterAppliance::SetUp();
    // A skipped base setup leaves no root to install into, so the model is not built.
    if (IsSkipped()) {
        return;
    }
    // The returned entries are the installed FIS directory the checks compare against later.
    entries_ = tarnsim::install_flash_model(root_, tarnsim::standard_flash_model(kEraseBlock));
    // The appliance keeps its flash locked: every erase and write needs an unlock first.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        root_.write("/.sim/flash/locked.mtd" + std::to_string(i), "");
    }
    // Settings of the installed release, for the migration that follows the staging.
    root_.write("/etc/tarninfo.conf", "configured=\"yes\"\n");
    root_.add_volume("/volume1", "64M");
}

void FlashPackageAppliance::SetUp() {
    FlashAppliance::SetUp();
    if (!IsSkipped()) {
        build_flash_package(images_);
    }
}

void FlashAppliance::build_flash_package(const std::map<std::string, std::string> &images) const {
    tarnsim::PackageContents package;
    package.version = key_value_text(package_release());
    package.images = images;
    package.system = {{"etc/motd", "new release\n"}};
    tarnsim::build_package(root_, kUpdaterDir, package);
}

std::map<std::string, std::string> FlashAppliance::flash_contents() const {
    std::map<std::string, std::string> contents;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string device = "/dev/mtd" + std::to_string(i);
        contents[device] = root_.read(device);
    }
    return contents;
}

void FlashAppliance::inject(const std::string &kind, const std::string &device, int count) const {
    // device.substr(5) drops "/dev/", so "/dev/mtd1" becomes the switch file "mtd1" holding the
    // count.
    root_.write("/.sim/faults/" + kind + "/" + device.substr(5), std::to_string(count) + "\n");
}

int FlashAppliance::injections_left(const std::string &kind, const std::string &device) const {
    // Reads the count the emulated kernel has left; a missing or non-numeric file makes std::stoi
    // throw.
    return std::stoi(root_.read("/.sim/faults/" + kind + "/" + device.substr(5)));
}

void FlashAppliance::expect_flash_unchanged(
    const std::map<std::string, std::string> &before) const {
    // The maps are compared as one value so a failure prints one line rather than megabytes of
    // bytes.
    EXPECT_TRUE(flash_contents() == before) << "flash differs from what it was before the run";
    EXPECT_EQ(tarnsim::read_flash_layout(root_), tarnsim::flash_layout_text(entries_, kEraseBlock));
    EXPECT_FALSE(root_.exists(kFlashBackupDir));
}

void FlashAppliance::expect_nothing_staged() const {
    EXPECT_FALSE(root_.exists("/volume1/TarnUpgrade.tar"));
    EXPECT_FALSE(root_.exists("/volume1/TarnUpgrade.tar.gz"));
}

} // namespace e2e
