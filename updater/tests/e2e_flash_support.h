/* Shared pieces of the flash update's end-to-end tests: an installed flash model with a data
 * volume and an unpacked package, the flash as a whole, and the emulated kernel's fault switches.
 */
#ifndef UPDATER_TESTS_E2E_FLASH_SUPPORT_H
#define UPDATER_TESTS_E2E_FLASH_SUPPORT_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "flash_model.h"

namespace e2e {

inline const std::string kFlashBackupDir = kUpdaterDir + "/b@ckup";
inline const std::string kCompleted = "Congratulation!! The update has been completed!!";
/* Devices of the standard model: zImage, rd.gz and the FIS directory. */
inline const std::string kZImageDevice = "/dev/mtd1";
inline const std::string kRamdiskDevice = "/dev/mtd2";
inline const std::string kDirectoryDevice = "/dev/mtd5";
/* Erase block of the standard model. */
inline constexpr std::uint32_t kEraseBlock = 0x20000;

/* An installed system on the standard flash model, with settings for the migration and a 64 MiB
 * first volume that holds the package. */
class FlashAppliance : public UpdaterAppliance {
  protected:
    void SetUp() override;

    /* Fills the updater directory: VERSION of the package release, the images and hda1.tgz. */
    void build_flash_package(const std::map<std::string, std::string> &images) const;

    /* Contents of every device of the model, by device path. */
    std::map<std::string, std::string> flash_contents() const;

    /* The next count operations of a kind ("erase_fail", "write_corrupt", "open_fail") on the
     * device fail. */
    void inject(const std::string &kind, const std::string &device, int count) const;
    /* Injections of a kind that are left for the device. */
    int injections_left(const std::string &kind, const std::string &device) const;

    /* Every device holds what it held before, the flash layout is the installed one, and no
     * backup is left. */
    void expect_flash_unchanged(const std::map<std::string, std::string> &before) const;

    /* The staged system archive, in either form, is not on the volume. */
    void expect_nothing_staged() const;

    std::vector<tarnsim::FisEntry> entries_;
};

/* A FlashAppliance with a package of the given images (file name -> bytes) unpacked. */
class FlashPackageAppliance : public FlashAppliance {
  protected:
    explicit FlashPackageAppliance(std::map<std::string, std::string> images)
        : images_(std::move(images)) {}
    void SetUp() override;

  private:
    std::map<std::string, std::string> images_;
};

} // namespace e2e

#endif
