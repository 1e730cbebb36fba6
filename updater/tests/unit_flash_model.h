/* The flash model (model_layout()) in a temporary directory for the flash tests: six partition
 * files served as MTD devices by the test's ioctl(), the FIS directory in the last one, an updater
 * directory that is the working directory, and the tables of a flash model pointing at all of it.
 */
#ifndef UPDATER_TESTS_UNIT_FLASH_MODEL_H
#define UPDATER_TESTS_UNIT_FLASH_MODEL_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "flash_directory.h"
#include "flash_image_tables.h"
#include "run_settings.h"
#include "temp_dir.h"
#include "unit_flash_fake_mtd.h"
#include "unit_flash_fis_builder.h"

namespace tarntest {

class FlashModel : public testing::Test {
  protected:
    void SetUp() override {
        startDir_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(startDir_, 0);
        gUsbBoot = gUbifsRoot = gEmmcBoot = gGroupUpdate = 0;
        UPDTSetupPatchTables();
        updaterDir_ = dir_.file("upd");
        std::filesystem::create_directory(updaterDir_);
        UPDTSettingCopy(gszUpdaterPath, sizeof(gszUpdaterPath), updaterDir_.c_str());
        ASSERT_EQ(chdir(updaterDir_.c_str()), 0);
        set_layout(model_layout());
    }

    void TearDown() override {
        UPDTFlashDirectoryFree();
        UPDTSetupPatchTables();
        EXPECT_EQ(fchdir(startDir_), 0);
        close(startDir_);
    }

    /* Partition files filled with one letter each ('a' for RedBoot, 'b' for zImage, ...), and
     * the directory of rows in the last partition, the FIS Directory. */
    void set_layout(const std::vector<FisRow> &rows) {
        rows_ = rows;
        names_.clear();
        devices_.clear();
        originals_.clear();
        directory_ = fis_directory(rows);
        for (size_t i = 0; i < rows.size(); ++i) {
            std::string contents(rows[i].size, static_cast<char>('a' + i));
            if (i + 1 == rows.size()) {
                contents = fis_image(directory_);
                contents.resize(rows[i].size, '\xFF');
            }
            devices_.push_back(dir_.file("mtd" + std::to_string(i)));
            write_file(devices_.back(), contents);
            mtd_.add(devices_.back(), kModelEraseBlock);
            originals_.push_back(contents);
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            names_.push_back({rows[i].name, devices_[i].c_str()});
        }
        names_.push_back({"", ""});
        gMtdNameTable = names_.data();
        gszDevMtdPartition = devices_.back().c_str();
    }

    /* Contents of partition i before the update. */
    const std::string &original(size_t i) const { return originals_[i]; }

    /* An image file of the package, filled with one letter. */
    std::string add_image(const char *szFile, size_t cb, char fill) {
        std::string contents(cb, fill);
        write_file(updaterDir_ + "/" + szFile, contents);
        return contents;
    }

    const std::string &device(size_t i) const { return devices_[i]; }
    std::string device_contents(size_t i) const { return read_file(devices_[i]); }
    const TARN_FIS_ENTRY *directory() const { return directory_.data(); }
    int directory_count() const { return static_cast<int>(directory_.size()); }

    TempDir dir_;
    FakeMtd mtd_;
    std::string updaterDir_;
    std::vector<FisRow> rows_;
    std::vector<std::string> devices_;
    std::vector<std::string> originals_;
    std::vector<UPDT_MTD_NAME> names_;
    std::vector<TARN_FIS_ENTRY> directory_;
    int startDir_ = -1;
};

} // namespace tarntest

#endif
