/* Shared pieces of the end-to-end tests of the boot-partition models: an installed system whose
 * boot images live in a file system (on a loop device for the USB boot device "/dev/tarnboot2"
 * and the eMMC partition "/dev/sda4", in the emulated UBIFS volume "ubi0:patch"), the boot
 * loader in raw flash, and a package with its checksum list. */
#ifndef UPDATER_TESTS_E2E_BOOT_PARTITION_SUPPORT_H
#define UPDATER_TESTS_E2E_BOOT_PARTITION_SUPPORT_H

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "e2e_support.h"
#include "flash_model.h"

namespace e2e {

inline const std::string kBootDevice = "/dev/tarnboot2";
inline const std::string kEmmcDevice = "/dev/sda4";
/* Where the emulated kernel keeps the files of the UBIFS volume "ubi0:patch". */
inline const std::string kUbifsPatchDir = "/.sim/ubi/ubi0/patch";
inline const std::string kBootBackupDir = "/volume1/tarnb@ckup";
inline const std::string kBootLoaderDevice = "/dev/mtd0";
inline const std::string kBootLoaderImage = "RedBoot.msys";
inline constexpr std::uint32_t kBootEraseBlock = 0x20000;

/* The data line of the checksum list for a file of these bytes (sampled at position size + 0). */
std::string checksum_line(const std::string &name, const std::string &bytes);

enum class BootMedium { UsbBoot, Emmc, Ubifs };

/* An installed system of a boot-partition model: a 4 MiB ext2 boot partition (or the UBIFS
 * volume's directory) holding the installed "hda1.tgz", "zImage" and their "checksum.tarn"; the
 * boot loader in raw flash (the whole standard flash on eMMC models); a 64 MiB first volume. */
class BootPartitionAppliance : public UpdaterAppliance {
  protected:
    explicit BootPartitionAppliance(BootMedium medium) : medium_(medium) {}
    void SetUp() override;

    /* The model's settings file with the installed model and the model's capability keys. */
    void write_model_info() const;

    /* Unpacks a package with the given images besides its hda1.tgz and a checksum list with a
     * line for each image (lines may be overridden: file name -> line, empty: no line). */
    void build_boot_package(const std::map<std::string, std::string> &images,
                            const std::map<std::string, std::string> &lines = {}) const;

    /* A file of the boot partition as it is now, or none when it does not exist. */
    std::optional<std::string> boot_file(const std::string &name) const;

    /* Contents of the boot loader partition. */
    std::string boot_loader() const { return root_.read(kBootLoaderDevice); }

    BootMedium medium_;
    std::filesystem::path bootImage_;
    std::string installedArchive_;
    std::string installedList_;
    std::string installedBootLoader_;
};

class UsbBootAppliance : public BootPartitionAppliance {
  protected:
    UsbBootAppliance() : BootPartitionAppliance(BootMedium::UsbBoot) {}
};

} // namespace e2e

#endif
