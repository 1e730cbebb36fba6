// Flash image write and read-back against dd and cmp on the same files in the same run, and the
// peak resident size of a whole write-and-verify (the chunk buffers must bound it).
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "file_copy.h"

namespace {

// Image and device size, 64 MiB. The peak limit is 8 << 10 = 8192 KiB, so 8 MiB.
constexpr int64_t kImageBytes = 64 << 20;
constexpr long kPeakRssLimitKiB = 8 << 10;

/* A 64 MiB image and a "device" of the same size (a regular file written over in place), in a
 * scratch directory that lives as long as the benchmark process. */
class DeviceFiles {
  public:
    // mkdtemp fills in the XXXXXX within pattern's own buffer, so pattern then names the real
    // directory. The initial copy puts the image on the device, so the verify benchmarks compare
    // equal files even when run alone under a filter.
    DeviceFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarn-bench-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir_ = pattern;
        image_ = (dir_ / "image").string();
        device_ = (dir_ / "mtd").string();
        write_image();
        write_erased_device();
        if (UPDTCopyFile(image_.c_str(), device_.c_str(), kImageBytes, UPDT_COPY_CHUNK) != 0) {
            std::fprintf(stderr, "initial copy failed\n");
            std::exit(1);
        }
    }
    ~DeviceFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    DeviceFiles(const DeviceFiles &) = delete;
    DeviceFiles &operator=(const DeviceFiles &) = delete;

    const char *image() const { return image_.c_str(); }
    const char *device() const { return device_.c_str(); }

  private:
    // Each byte is bits 24 to 31 of its offset times 2654435761u. Offset 0 gives 0, and offset 1
    // gives 2654435761 >> 24 = 158. The data thus differs from block to block. A failed fopen
    // skips the loop and is reported by perror.
    void write_image() const {
        std::vector<char> block(1 << 20);
        FILE *file = std::fopen(image_.c_str(), "wb");
        for (int64_t at = 0; file != nullptr && at < kImageBytes; at += block.size()) {
            for (size_t i = 0; i < block.size(); ++i) {
                block[i] = static_cast<char>((at + i) * 2654435761u >> 24);
            }
            std::fwrite(block.data(), 1, block.size(), file);
        }
        if (file == nullptr || std::fclose(file) != 0) {
            std::perror("image");
            std::exit(1);
        }
    }
    // The device file starts as 64 MiB of 0xFF, as erased flash reads.
    void write_erased_device() const {
        std::vector<char> erased(1 << 20, '\xFF');
        FILE *file = std::fopen(device_.c_str(), "wb");
        for (int64_t at = 0; file != nullptr && at < kImageBytes; at += erased.size()) {
            std::fwrite(erased.data(), 1, erased.size(), file);
        }
        if (file == nullptr || std::fclose(file) != 0) {
            std::perror("device");
            std::exit(1);
        }
    }

    std::filesystem::path dir_;
    std::string image_;
    std::string device_;
};

// Built once, by the first benchmark that calls files(). Its destructor runs at normal exit and
// removes the scratch directory.
const DeviceFiles &files() {
    static const DeviceFiles instance;
    return instance;
}

/* Runs a program and waits: its exit status, or -1 when it could not run or was killed. */
int run_program(const std::vector<std::string> &words) {
    std::vector<char *> argv;
    for (const std::string &word : words) {
        argv.push_back(const_cast<char *>(word.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A nonzero exit comes back as it is: cmp returns 1 when the files differ, and the callers
    // treat that as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each iteration writes the whole image over the device. Counting 64 MiB per iteration makes the
// report show throughput.
void BM_CopyFile(benchmark::State &state) {
    const DeviceFiles &f = files();
    for (auto _ : state) {
        if (UPDTCopyFile(f.image(), f.device(), kImageBytes, UPDT_COPY_CHUNK) != 0) {
            state.SkipWithError("UPDTCopyFile failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

void BM_CopyFile_Baseline(benchmark::State &state) {
    const DeviceFiles &f = files();
    // conv=notrunc writes over the device file in place without cutting it, and status=none keeps
    // dd's statistics off the output.
    std::vector<std::string> dd = {"/bin/dd",
                                   std::string("if=") + f.image(),
                                   std::string("of=") + f.device(),
                                   "bs=16k",
                                   "conv=notrunc",
                                   "status=none"};
    for (auto _ : state) {
        if (run_program(dd) != 0) {
            state.SkipWithError("dd failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

void BM_VerifyFile(benchmark::State &state) {
    const DeviceFiles &f = files();
    for (auto _ : state) {
        if (UPDTVerifyFile(f.image(), f.device(), kImageBytes, UPDT_VERIFY_CHUNK) != 0) {
            state.SkipWithError("UPDTVerifyFile failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

void BM_VerifyFile_Baseline(benchmark::State &state) {
    const DeviceFiles &f = files();
    std::vector<std::string> cmp = {"/usr/bin/cmp", f.image(), f.device()};
    for (auto _ : state) {
        if (run_program(cmp) != 0) {
            state.SkipWithError("cmp failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

/* Peak resident size of a fresh process that writes and verifies the whole image. */
void BM_CopyVerifyPeakRss(benchmark::State &state) {
    const DeviceFiles &f = files();
    long peakKiB = 0;
    long parentKiB = 0;
    for (auto _ : state) {
        // The process's own peak before the fork is kept so the report can show it next to the
        // child's peak.
        struct rusage self {};
        getrusage(RUSAGE_SELF, &self);
        parentKiB = self.ru_maxrss;
        pid_t pid = fork();
        // The child ends with _exit, so the static DeviceFiles is not destroyed there. Its
        // destructor would delete the scratch directory the parent still uses.
        if (pid == 0) {
            bool ok = UPDTCopyFile(f.image(), f.device(), kImageBytes, UPDT_COPY_CHUNK) == 0 &&
                      UPDTVerifyFile(f.image(), f.device(), kImageBytes, UPDT_VERIFY_CHUNK) == 0;
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        struct rusage child {};
        // wait4 fills child with that child's own usage. On any failure the benchmark returns at
        // once and reports no counter.
        if (pid < 0 || wait4(pid, &status, 0, &child) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("copy and verify in a child failed");
            return;
        }
        // On Linux, ru_maxrss is in KiB.
        peakKiB = child.ru_maxrss;
    }
    state.counters["peak_rss_KiB"] = static_cast<double>(peakKiB);
    std::printf("peak resident size of copy+verify of a 64 MiB image in a fresh process: %ld KiB "
                "(process before fork: %ld KiB; limit %ld KiB)\n",
                peakKiB, parentKiB, kPeakRssLimitKiB);
    // A peak of 8192 KiB or more marks the run as an error.
    if (peakKiB >= kPeakRssLimitKiB) {
        state.SkipWithError("peak resident size is not bounded by the chunk buffers");
    }
}

} // namespace

// Real time is used because the work is I/O, and the baselines run in child processes whose CPU
// time the benchmark's own process does not count.
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFile_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyFile_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
// A single iteration is enough, since each iteration forks a new process that copies and verifies
// the full 64 MiB.
BENCHMARK(BM_CopyVerifyPeakRss)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
