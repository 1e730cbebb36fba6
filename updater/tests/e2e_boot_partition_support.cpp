/*
 * Builds the installed state that the boot-partition model tests start from, and gives them ways
 * to build a package and read the boot partition back. SetUp writes the model settings, the kernel
 * values under /proc and the flash layout. It then writes hda1.tgz, zImage and their checksum.tarn
 * into a host directory: on UBIFS models that directory is the volume itself, and on the others it
 * is packed into an ext2 image attached as the boot device. build_boot_package and boot_file
 * depend on SetUp having run first, because bootImage_ is set only there and only for non-UBIFS
 * media.
 */
#include "e2e_boot_partition_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <zlib.h>

namespace e2e {

namespace {

const std::string kInstalledZImage = "installed kernel image\n";

std::string read_host(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Position is the size and the sample is the sum of at most the first four bytes. For the
// installed zImage ("installed kernel image\n", 23 bytes), "inst" gives 105+110+115+116 = 446, so
// its line ends with "23 zImage 23 446".
std::string checksum_line(const std::string &name, const std::string &bytes) {
    uLong crc =
        crc32(0L, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size()));
    // Position = size: the sample is taken at offset 0 (or the last four bytes of short files).
    int sample = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i) {
        sample += static_cast<unsigned char>(bytes[i]);
    }
    return std::to_string(crc) + " " + std::to_string(bytes.size()) + " " + name + " " +
           std::to_string(bytes.size()) + " " + std::to_string(sample) + "\n";
}

// A UsbBoot model gets "no" for both capability keys; each of the other media gets "yes" only for
// its own key.
void BootPartitionAppliance::write_model_info() const {
    root_.write(
        kSysInfo,
        key_value_text({{"unique", kModel},
                        {"support_emmc_boot", medium_ == BootMedium::Emmc ? "yes" : "no"},
                        {"support_ubifs_volume", medium_ == BootMedium::Ubifs ? "yes" : "no"}}));
}

void BootPartitionAppliance::SetUp() {
    UpdaterAppliance::SetUp();
    // A skipped base setup leaves no usable root, so nothing below may run.
    if (IsSkipped()) {
        return;
    }
    write_model_info();
    // Only the USB-boot model gets a reference count of 1; the install flag always starts at 0.
    root_.set_proc("sys/kernel/tarn_dyn_module", medium_ == BootMedium::UsbBoot ? "1\n" : "0\n");
    root_.set_proc("sys/kernel/tarn_install_flag", "0\n");
    root_.set_proc("cmdline", "console=ttyS0,115200 root=/dev/md0\n");
    tarnsim::FlashModel model{kBootEraseBlock,
                              {{"RedBoot", 0x40000, 0x30000},
                               {"RedBoot Config", 0x20000, 0x1000},
                               {"FIS Directory", 0x20000, 0}}};
    // eMMC models get the standard whole flash; the others get the three-entry layout above, both
    // with the 0x20000 erase block.
    tarnsim::install_flash_model(root_, medium_ == BootMedium::Emmc
                                            ? tarnsim::standard_flash_model(kBootEraseBlock)
                                            : model);
    // Recorded right after the flash is installed, so tests can check whether the boot loader was
    // rewritten.
    installedBootLoader_ = boot_loader();
    // The boot loader's partition is kept locked, as the appliance leaves it.
    root_.write("/.sim/flash/locked.mtd0", "");
    root_.write("/etc/tarninfo.conf", "configured=\"yes\"\n");
    root_.add_volume("/volume1", "64M");

    std::filesystem::path scratch = root_.root().parent_path();
    std::filesystem::path contents =
        medium_ == BootMedium::Ubifs ? root_.host(kUbifsPatchDir) : scratch / "bootfs";
    std::filesystem::create_directories(contents);
    // 300000 'o' bytes (111 each) give a sample of 4 × 111 = 444 in the installed list.
    installedArchive_ = std::string(300000, 'o');
    installedList_ =
        checksum_line("hda1.tgz", installedArchive_) + checksum_line("zImage", kInstalledZImage);
    std::ofstream(contents / "hda1.tgz", std::ios::binary) << installedArchive_;
    std::ofstream(contents / "zImage", std::ios::binary) << kInstalledZImage;
    std::ofstream(contents / "checksum.tarn", std::ios::binary) << installedList_;
    // On UBIFS the files already sit in the volume's directory, so no image is made and bootImage_
    // stays empty.
    if (medium_ == BootMedium::Ubifs) {
        return;
    }
    bootImage_ = scratch / "bootpart.img";
    tarnsim::SimRoot::make_ext2_image(bootImage_, 4096, contents);
    root_.add_image(medium_ == BootMedium::Emmc ? kEmmcDevice : kBootDevice, bootImage_);
}

// The packaged hda1.tgz is read back and replaces any image of that name. The list follows
// std::map order, so lines are sorted by file name. An override replaces the computed line, and an
// empty override adds nothing.
void BootPartitionAppliance::build_boot_package(
    const std::map<std::string, std::string> &images,
    const std::map<std::string, std::string> &lines) const {
    tarnsim::PackageContents package;
    package.version = key_value_text(package_release());
    package.images = images;
    package.system = {{"etc/motd", "new release\n"}};
    tarnsim::build_package(root_, kUpdaterDir, package);
    std::map<std::string, std::string> files = images;
    files["hda1.tgz"] = root_.read(kUpdaterDir + "/hda1.tgz");
    std::string list;
    for (const auto &[name, bytes] : files) {
        auto line = lines.find(name);
        list += line != lines.end() ? line->second : checksum_line(name, bytes);
    }
    root_.write(kUpdaterDir + "/checksum.tarn", list);
}

std::optional<std::string> BootPartitionAppliance::boot_file(const std::string &name) const {
    if (medium_ == BootMedium::Ubifs) {
        return root_.exists(kUbifsPatchDir + "/" + name)
                   ? std::optional<std::string>(root_.read(kUbifsPatchDir + "/" + name))
                   : std::nullopt;
    }
    std::filesystem::path out = root_.root().parent_path() / ("dump-" + name);
    // Removing any earlier dump keeps a failed debugfs run from passing off a stale file as the
    // current one.
    std::filesystem::remove(out);
    // Reads from the image file on the host, so it shows what the appliance last wrote to the loop
    // device's backing file.
    std::string command = "/usr/sbin/debugfs -R 'dump /" + name + " " + out.string() + "' " +
                          bootImage_.string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(out)) {
        return std::nullopt;
    }
    return read_host(out);
}

} // namespace e2e
