/* Shared pieces of the updater's end-to-end tests: where the program lives in the emulated
 * appliance, an installed system with an unpacked package around it, and how a run's captured
 * system log and report files are looked at. */
#ifndef UPDATER_TESTS_E2E_SUPPORT_H
#define UPDATER_TESTS_E2E_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim_root.h"

namespace e2e {

/* The updater directory of a package unpacked on the first volume, and the program in it. */
inline const std::string kUpdaterDir = "/volume1/upd@te";
inline const std::string kUpdater = kUpdaterDir + "/updater";
inline const std::string kPackageVersion = kUpdaterDir + "/VERSION";
inline const std::string kSysInfo = "/etc.defaults/tarninfo.conf";
inline const std::string kSysVersion = "/etc.defaults/VERSION";
inline const std::string kModel = "tarn_x86_test";
/* Start of a main-flow syslog message: source file and line. */
inline const std::string kSourcePosition = R"(\S+\.cpp:\d+ )";
/* Start of every update log line: local date and time, then a tab. */
inline const std::string kLogLinePrefix = R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\t)";

/* Name of a case of a parameterised test: the "name" field of its parameter. */
struct CaseName {
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case> &c) const {
        return c.param.name;
    }
};

/* Copies the updater of this build into the appliance at kUpdater. */
void install_updater(const tarnsim::SimRoot &root);

/* True when some captured record at priority error matches the whole pattern. */
bool logged(const tarnsim::RunResult &result, const std::string &pattern);

/* text as a regular expression that matches exactly it. */
std::string regex_escape(const std::string &text);

/* The captured messages, in order. */
std::vector<std::string> messages_of(const tarnsim::RunResult &result);

/* Entries of a key=value file in file order; a value of nullopt leaves the key out. */
using KeyValues = std::vector<std::pair<std::string, std::optional<std::string>>>;
/* One "key=\"value\"" line per present entry. */
std::string key_value_text(const KeyValues &entries);
/* entries with key set to value (replacing it in place, or appended). */
KeyValues with(KeyValues entries, const std::string &key, std::optional<std::string> value);

/* Version file of an installed release 4.2, build 1000, and of a package 4.3, build 1100, for
 * the same model, 1000 KiB of system, 100 KiB of packages and 10 KiB of index database. */
KeyValues installed_release();
KeyValues package_release();

/* Partition table of "/dev/<disk>" as the appliance's partition tool ("/sbin/sfdisk -l -uS -N<n>")
 * reports it: (number, sectors) pairs laid out from sector 63 on. */
void write_partition_table(const tarnsim::SimRoot &root, const std::string &disk,
                           const std::vector<std::pair<int, std::uint64_t>> &partitions);

/* An installed system (running, "/initrd" present, no RAID) with a package unpacked in
 * kUpdaterDir whose system partition counts 361431 KiB (partition 1 of 530082 sectors that is
 * grown at first boot). No data volume is mounted. */
class UpdaterAppliance : public testing::Test {
  protected:
    void SetUp() override;

    void write_installed(const KeyValues &version,
                         const std::optional<std::string> &unique = kModel) const;
    void write_package(const KeyValues &version) const;

    /* The updater run from its directory with the given options. */
    tarnsim::RunResult run_updater(std::vector<std::string> args = {}) const;

    /* Exit status, final progress record, message file, the "fail to analyze" and final lines in
     * the system log and the update log of a run that ended in phase A with code; message is the
     * expected "extramsg" (empty: no message file). Nothing is staged, no success reported. */
    void expect_analysis_failure(const tarnsim::RunResult &result, int code,
                                 const std::string &resultKey, const std::string &message) const;

    tarnsim::SimRoot root_;
};

} // namespace e2e

#endif
