// A whole update of a 16 MiB flash model by the real updater in the emulated appliance, against
// the same bytes moved by dd and compared by cmp in the same appliance (backup of every
// partition, erase, write and verify of the two new images), and the updater's own peak
// resident size. Both sides are timed inside the appliance by its stopwatch, so the appliance's
// set-up (namespaces, mounts, seeding the volume) is left out of the comparison. The package has
// no system archive: staging polls its decompression once a second, which would measure the
// poll interval rather than the flash work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "flash_model.h"
#include "sim_kernel_paths.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kEraseSize = 0x20000;
// With RedBoot (2 blocks), vendor, RedBoot Config and the directory (1 block each): 16 MiB.
constexpr std::uint32_t kZImagePartition = 0x500000;
constexpr std::uint32_t kRamdiskPartition = 0xA60000;
constexpr std::size_t kZImageBytes = 0x4C0000;
constexpr std::size_t kRamdiskBytes = 0xA00000;
constexpr long kPeakRssLimitKiB = 8 << 10;
/* Patterns of the new images, apart from those of the installed ones (partitions 0 to 5). */
constexpr unsigned kZImagePattern = 16;
constexpr unsigned kRamdiskPattern = 17;

const std::string kUpdaterDir = "/volume1/upd@te";
const std::string kUpdater = kUpdaterDir + "/updater";
const std::string kStopwatch = "/.sim/bench/stopwatch";
const std::string kBaselineScript = "/.sim/bench/baseline.sh";
const std::string kElapsedPath = "/.sim/bench/elapsed_ns";
const std::string kModel = "tarn_x86_bench";

/* One appliance for every run of this file: an installed release 4.2 with an unpacked package
   4.3 for the same model. The flash is laid out again before each run. */
class FlashAppliance {
  public:
    FlashAppliance()
        : model_(tarnsim::standard_flash_model(kEraseSize, kZImagePartition, kRamdiskPartition)),
          zImage_(tarnsim::flash_image_bytes(kZImagePattern, kZImageBytes)),
          ramdisk_(tarnsim::flash_image_bytes(kRamdiskPattern, kRamdiskBytes)) {
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        root_.install(bin / "updater", kUpdater);
        root_.install(bin / "sim_stopwatch", kStopwatch);
        root_.write("/etc.defaults/tarninfo.conf",
                    "unique=\"" + kModel + "\"\nsupport_emmc_boot=\"no\"\n");
        root_.write("/etc.defaults/VERSION", "majorversion=\"4\"\nminorversion=\"2\"\n"
                                             "buildphase=\"0\"\nbuildnumber=\"1000\"\n");
        root_.write("/etc/tarninfo.conf", "configured=\"yes\"\n");
        root_.mkdir("/initrd");
        // Partition 1 of 530082 sectors grown at first boot: room for the unpacked system.
        root_.write("/.sim/disks/hda", "1 /dev/hda1 63 530144 530082 83\n"
                                       "2 /dev/hda2 530145 1578720 1048576 83\n"
                                       "3 /dev/hda3 1578721 3578720 2000000 83\n");
        tarnsim::PackageContents package;
        package.version = "unique=\"" + kModel +
                          "\"\nmajorversion=\"4\"\nminorversion=\"3\"\nbuildphase=\"0\"\n"
                          "buildnumber=\"1100\"\nextractsize=\"1000\"\n"
                          "packageextractsize=\"100\"\nindexdbextractsize=\"10\"\n";
        package.images = {{"zImage", zImage_}, {"rd.bin", ramdisk_}};
        tarnsim::build_package(root_, kUpdaterDir, package);
        fs::remove(root_.host(kUpdaterDir + "/hda1.tgz"));
        root_.write(kBaselineScript, baseline_script());
        root_.add_volume("/volume1", "96M");
        reset_flash();
    }

    void reset_flash() const { tarnsim::install_flash_model(root_, model_); }

    /* Runs argv under the stopwatch: seconds, or a negative number when the run failed. */
    double timed_run(const std::vector<std::string> &argv) const {
        std::vector<std::string> words = {kStopwatch, kElapsedPath};
        words.insert(words.end(), argv.begin(), argv.end());
        tarnsim::RunResult result = root_.run(words);
        if (result.status != 0) {
            std::fprintf(stderr, "%s: exit status %d\n%s", argv.front().c_str(), result.status,
                         result.err.c_str());
            return -1;
        }
        return std::stod(root_.read(kElapsedPath)) / 1e9;
    }

    /* The new images are in their partitions. */
    bool images_written() const {
        return root_.read("/dev/mtd1").compare(0, zImage_.size(), zImage_) == 0 &&
               root_.read("/dev/mtd2").compare(0, ramdisk_.size(), ramdisk_) == 0;
    }

    /* Peak resident size in KiB of the updater itself over one update run, from the record its
       process leaves at exit (sim/kernel/peak_rss.cpp); -1 when the run or the record failed. */
    long updater_peak_rss_kib() const {
        fs::remove_all(root_.host(tarnsim::kPeakRssDir));
        root_.mkdir(tarnsim::kPeakRssDir);
        tarnsim::RunResult result = root_.run({kUpdater});
        long peak = -1;
        for (const fs::directory_entry &record :
             fs::directory_iterator(root_.host(tarnsim::kPeakRssDir))) {
            std::ifstream in(record.path());
            std::string name;
            long kib = 0;
            if (in >> name >> kib && name == "updater" && kib > peak) {
                peak = kib;
            }
        }
        fs::remove_all(root_.host(tarnsim::kPeakRssDir));
        return result.status == 0 ? peak : -1;
    }

  private:
    /* The updater's flash work done by the standard tools: dd of every partition into the
       backup directory, then per image an erase of its partition, dd onto it and cmp of the
       image's length; the backup directory is removed at the end, as the updater does. */
    static std::string baseline_script() {
        std::string script = "set -e\ncd " + kUpdaterDir +
                             "\nrm -rf b@ckup\nmkdir -p b@ckup\n"
                             "for n in 0 1 2 3 4 5; do\n"
                             "    dd if=/dev/mtd$n of=b@ckup/mtd_$n bs=16384 2>/dev/null\n"
                             "done\n";
        struct Image {
            const char *file;
            const char *device;
            std::size_t bytes;
        };
        for (const Image &image : {Image{"zImage", "/dev/mtd1", kZImageBytes},
                                   Image{"rd.bin", "/dev/mtd2", kRamdiskBytes}}) {
            const std::string file = image.file;
            const std::string device = image.device;
            script += "/usr/tarn/bin/flash_erase " + device + " 0 0\n";
            script += "dd if=" + file + " of=" + device + " bs=16384 conv=notrunc 2>/dev/null\n";
            script += "cmp -n " + std::to_string(image.bytes) + " " + file + " " + device + "\n";
        }
        return script + "rm -rf b@ckup\n";
    }

    tarnsim::SimRoot root_;
    tarnsim::FlashModel model_;
    std::string zImage_;
    std::string ramdisk_;
};

const FlashAppliance *appliance(benchmark::State &state) {
    if (::geteuid() != 0) {
        state.SkipWithError("needs root: the emulated appliance uses namespaces and chroot");
        return nullptr;
    }
    static const FlashAppliance instance;
    return &instance;
}

void run_timed(benchmark::State &state, const std::vector<std::string> &argv) {
    const FlashAppliance *a = appliance(state);
    if (a == nullptr) {
        return;
    }
    for (auto _ : state) {
        a->reset_flash();
        double seconds = a->timed_run(argv);
        if (seconds < 0 || !a->images_written()) {
            state.SkipWithError("the run failed or left the flash without the new images");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(kZImageBytes + kRamdiskBytes));
}

void BM_FlashModelUpdate(benchmark::State &state) {
    run_timed(state, {kUpdater});
}

void BM_FlashModelUpdate_Baseline(benchmark::State &state) {
    run_timed(state, {"/bin/sh", kBaselineScript});
}

void BM_FlashModelUpdatePeakRss(benchmark::State &state) {
    const FlashAppliance *a = appliance(state);
    if (a == nullptr) {
        return;
    }
    long peakKiB = -1;
    for (auto _ : state) {
        a->reset_flash();
        peakKiB = a->updater_peak_rss_kib();
    }
    state.counters["peak_rss_KiB"] = static_cast<double>(peakKiB);
    std::printf("peak resident size of the updater process over a whole 16 MiB flash update: "
                "%ld KiB (its children not counted; limit %ld KiB)\n",
                peakKiB, kPeakRssLimitKiB);
    if (peakKiB < 0) {
        state.SkipWithError("the update failed or left no peak resident size record");
    } else if (peakKiB >= kPeakRssLimitKiB) {
        state.SkipWithError("the updater's peak resident size is over its limit");
    }
}

} // namespace

BENCHMARK(BM_FlashModelUpdate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_FlashModelUpdate_Baseline)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
BENCHMARK(BM_FlashModelUpdatePeakRss)->Unit(benchmark::kMillisecond)->Iterations(1);
