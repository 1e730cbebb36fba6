// A group update of an eMMC model whose boot partition receives a 32 MiB "hda1.tgz", by the real
// updater in the emulated appliance, against the same bytes handled by the standard tools in the
// same appliance: the partition mounted, the installed archive copied to the backup, the new one
// copied in, its checksum taken with "cksum -o 3", the partition unmounted. A group update skips
// the analysis and the staging, so both sides do the boot partition's work (the updater also reads
// the flash directory and plans an empty flash update). Both are timed inside the appliance.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "flash_model.h"

namespace {

namespace fs = std::filesystem;

// 32 << 20 is 33554432 bytes (32 MiB), the size of the generated archive and the byte count per
// iteration that is reported as throughput.
constexpr std::size_t kArchiveBytes = 32 << 20;
// 96 << 10 is 98304 KiB (96 MiB), three times the archive, for the ext2 image that plays the boot
// partition.
constexpr std::uint64_t kPartitionKiB = 96 << 10;

const std::string kUpdaterDir = "/volume1/upd@te";
const std::string kUpdater = kUpdaterDir + "/updater";
const std::string kStopwatch = "/.sim/bench/stopwatch";
const std::string kBaselineScript = "/.sim/bench/emmc_baseline.sh";
const std::string kElapsedPath = "/.sim/bench/elapsed_ns";
const std::string kModel = "tarn_x86_bench";

// A linear congruential sequence keeps only bits 16 to 23 of each state as a byte, so every call
// returns the same 32 MiB. The package copy and the partition's installed copy are therefore
// identical bytes.
std::string archive_bytes() {
    std::string bytes(kArchiveBytes, '\0');
    unsigned value = 1;
    for (char &c : bytes) {
        value = value * 1103515245U + 12345U;
        c = static_cast<char>(value >> 16);
    }
    return bytes;
}

class EmmcAppliance {
  public:
    EmmcAppliance() {
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        root_.install(bin / "updater", kUpdater);
        root_.install(bin / "sim_stopwatch", kStopwatch);
        root_.write("/etc.defaults/tarninfo.conf",
                    "unique=\"" + kModel + "\"\nsupport_emmc_boot=\"yes\"\n");
        root_.write("/etc.defaults/VERSION", "majorversion=\"4\"\nminorversion=\"2\"\n"
                                             "buildphase=\"0\"\nbuildnumber=\"1000\"\n");
        root_.mkdir("/initrd");
        // The package names the same model as the installed release, with build 1100 against the
        // installed 1000.
        root_.write(kUpdaterDir + "/VERSION",
                    "unique=\"" + kModel +
                        "\"\nmajorversion=\"4\"\nminorversion=\"3\"\nbuildphase=\"0\"\n"
                        "buildnumber=\"1100\"\nextractsize=\"1000\"\n"
                        "packageextractsize=\"100\"\nindexdbextractsize=\"10\"\n");
        // The one archive string goes both into the package and into the partition image, so the
        // backup copy and the new copy move equal amounts of data.
        std::string archive = archive_bytes();
        root_.write(kUpdaterDir + "/hda1.tgz", archive);
        tarnsim::install_flash_model(root_, tarnsim::standard_flash_model());
        // With set -e, any failed step ends the script with a non-zero status, which timed_run
        // turns into -1.
        root_.write(kBaselineScript, "set -e\nmkdir -p /tmp/bootmnt /tmp/tarnb@ckup\n"
                                     "mount /dev/sda4 /tmp/bootmnt\n"
                                     "cp -f /tmp/bootmnt/hda1.tgz /tmp/tarnb@ckup/hda1.tgz\n"
                                     "cp -f " +
                                         kUpdaterDir +
                                         "/hda1.tgz /tmp/bootmnt/hda1.tgz\n"
                                         "cksum -o 3 /tmp/bootmnt/hda1.tgz >/dev/null\n"
                                         "umount /tmp/bootmnt\n");
        // The partition's contents and its image are built in the host directory beside the
        // appliance root, so they are not part of the appliance tree.
        const fs::path scratch = root_.root().parent_path();
        const fs::path contents = scratch / "bootfs";
        fs::create_directories(contents);
        std::ofstream(contents / "hda1.tgz", std::ios::binary) << archive;
        image_ = scratch / "sda4.img";
        // The image starts out already holding hda1.tgz; the baseline's first cp, the copy to the
        // backup, needs it there.
        tarnsim::SimRoot::make_ext2_image(image_, kPartitionKiB, contents);
        root_.add_image("/dev/sda4", image_);
        root_.add_volume("/volume1", "64M");
    }

    /* The package's checksum list for its archive, from the appliance's own checksum tool. */
    bool write_package_list() const {
        // The checksum is the text before the first space of cksum's output. When there is no
        // space, find returns npos and the whole output is kept.
        tarnsim::RunResult result =
            root_.run({"/usr/bin/cksum", "-o", "3", kUpdaterDir + "/hda1.tgz"});
        std::string crc = result.out.substr(0, result.out.find(' '));
        const std::string archive = root_.read(kUpdaterDir + "/hda1.tgz");
        // The sum of the first four bytes, read as unsigned, lies in 0 to 1020.
        int sample = 0;
        for (int i = 0; i < 4; ++i) {
            sample += static_cast<unsigned char>(archive[static_cast<std::size_t>(i)]);
        }
        root_.write(kUpdaterDir + "/checksum.tarn",
                    crc + " " + std::to_string(archive.size()) + " hda1.tgz " +
                        std::to_string(archive.size()) + " " + std::to_string(sample) + "\n");
        // The list is written even when the call then returns false, that is, when cksum failed or
        // printed nothing before a space.
        return result.status == 0 && !crc.empty();
    }

    // The stopwatch runs argv and writes the elapsed nanoseconds to kElapsedPath; for example,
    // 250000000 becomes 0.25 s. On failure, stderr and the run's syslog records go to the host's
    // stderr.
    double timed_run(const std::vector<std::string> &argv) const {
        std::vector<std::string> words = {kStopwatch, kElapsedPath};
        words.insert(words.end(), argv.begin(), argv.end());
        tarnsim::RunResult result = root_.run(words);
        if (result.status != 0) {
            std::fprintf(stderr, "%s: exit status %d\n%s", argv.front().c_str(), result.status,
                         result.err.c_str());
            for (const tarnsim::SyslogRecord &record : result.syslog) {
                std::fprintf(stderr, "  syslog: %s\n", record.message.c_str());
            }
            return -1;
        }
        return std::stod(root_.read(kElapsedPath)) / 1e9;
    }

  private:
    tarnsim::SimRoot root_;
    fs::path image_;
};

// The appliance and its checksum list are built once, on the first call from a root process; if
// the list failed, every later benchmark skips.
const EmmcAppliance *appliance(benchmark::State &state) {
    if (::geteuid() != 0) {
        state.SkipWithError("needs root: the emulated appliance uses namespaces and chroot");
        return nullptr;
    }
    static const EmmcAppliance instance;
    static const bool listed = instance.write_package_list();
    if (!listed) {
        state.SkipWithError("the package's checksum list could not be made");
        return nullptr;
    }
    return &instance;
}

void run_timed(benchmark::State &state, const std::vector<std::string> &argv) {
    const EmmcAppliance *a = appliance(state);
    if (a == nullptr) {
        return;
    }
    // With manual time, each iteration reports the appliance's stopwatch time, so setting up the
    // run on the host is left out.
    for (auto _ : state) {
        double seconds = a->timed_run(argv);
        if (seconds < 0) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    // With 5 iterations this is 5 × 33554432 = 167772160 bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kArchiveBytes));
}

void BM_EmmcBootPartitionUpdate(benchmark::State &state) {
    // "-g" asks for the group update.
    run_timed(state, {kUpdater, "-g"});
}

void BM_EmmcBootPartitionUpdate_Baseline(benchmark::State &state) {
    run_timed(state, {"/bin/sh", kBaselineScript});
}

} // namespace

// Each side runs exactly 5 iterations, and the reported times come from SetIterationTime.
BENCHMARK(BM_EmmcBootPartitionUpdate)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_EmmcBootPartitionUpdate_Baseline)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
