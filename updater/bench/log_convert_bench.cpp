// Conversion of an old event log of 100,000 records into the text log, inside the emulated
// appliance, against reading the same bytes once (cat to /dev/null) in the same run. Both sides
// are whole-process runs timed by the appliance's stopwatch.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "sim_root.h"

namespace fs = std::filesystem;

namespace {

// converted() expects exactly this many lines in the text log.
constexpr int kRecords = 100000;
const std::string kUpdater = "/volume1/upd@te/updater";
const std::string kStopwatch = "/.sim/bench/stopwatch";
const std::string kElapsedPath = "/.sim/bench/elapsed_ns";
const std::string kOldLog = "/var/log/tarnsys.log";

// Writes the low 16 bits in little-endian order: 0x1234 gives 0x34 then 0x12; higher bits are
// dropped.
void put16(std::string &out, size_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

// The low half goes first, so the whole value is little-endian.
void put32(std::string &out, uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

/* An old log whose records cycle through a few events of the catalogue below. */
std::string old_log() {
    std::string area;
    const std::string users[] = {"admin", "bob", "SYSTEM"};
    for (int i = 0; i < kRecords; ++i) {
        // Users cycle every 3 records and parameters every 97, so "task0" to "task96" repeat.
        const std::string &user = users[i % 3];
        const std::string param = "task" + std::to_string(i % 97);
        std::string body;
        put16(body, static_cast<size_t>(1 + i % 3));
        // Increases by one per record.
        put32(body, 1700000000U + static_cast<uint32_t>(i));
        put16(body, 0);
        // Lengths of the user and parameter strings, whose bytes follow the fixed fields.
        put16(body, user.size());
        // Codes 0x11100001 to 0x11100003, whose hexadecimal digits are those of the three keys in
        // the events catalogue.
        put32(body, 0x11100001U + static_cast<uint32_t>(i % 3));
        put16(body, param.size());
        put16(body, 0);
        put16(body, 0);
        put16(body, 0);
        body += user + param;
        // The prefix counts itself: for "admin" and "task0", the fixed fields take 22 bytes and
        // the strings 10, so the body is 32 bytes and the prefix is 34.
        put16(area, body.size() + 2);
        area += body;
    }
    // Eight zero bytes, then the offset where the records start (16, the header's own size) and
    // the offset where they end.
    std::string file(8, '\0');
    put32(file, 16);
    put32(file, 16 + static_cast<uint32_t>(area.size()));
    return file + area;
}

class LogAppliance {
  public:
    LogAppliance() : log_(old_log()) {
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        root_.install(bin / "updater", kUpdater);
        root_.install(bin / "sim_stopwatch", kStopwatch);
        root_.write("/etc.defaults/tarninfo.conf", "unique=\"tarn_x86_bench\"\n");
        root_.write("/etc/tarninfo.conf", "configured=\"yes\"\n");
        root_.write("/var/old/VERSION", "buildnumber=\"3716\"\n");
        root_.write("/usr/tarn/tarnsdk/texts/enu/events",
                    "[11100000]\n11100001=Backup task @1 finished.\n"
                    "11100002=Backup task @1 failed: @2.\n11100003=Backup task @1 started.\n");
        root_.mkdir("/var/log/tarnlog");
    }
    /* Runs argv under the stopwatch on a fresh old log: seconds, or -1 when the run failed. */
    double timed_run(const std::vector<std::string> &argv) const {
        // The old log is rewritten before every run, so each run starts from the same bytes.
        root_.write(kOldLog, log_);
        std::vector<std::string> words = {kStopwatch, kElapsedPath};
        words.insert(words.end(), argv.begin(), argv.end());
        // A non-zero exit counts as failure only for commands other than the updater; the
        // updater's run is judged by converted() instead.
        if (root_.run(words).status != 0 && argv.front() != kUpdater) {
            return -1;
        }
        return std::stod(root_.read(kElapsedPath)) / 1e9;
    }
    /* Every record became a line. */
    bool converted() const {
        const std::string text = root_.read("/var/log/tarnlog/tarnsys.log");
        // Counts line breaks, so a missing or an extra line fails the check.
        return std::count(text.begin(), text.end(), '\n') == kRecords;
    }

  private:
    tarnsim::SimRoot root_;
    std::string log_;
};

const LogAppliance *appliance(benchmark::State &state) {
    if (::geteuid() != 0) {
        state.SkipWithError("needs root: the emulated appliance uses namespaces and chroot");
        return nullptr;
    }
    static const LogAppliance instance;
    return &instance;
}

// Set by the baseline, which is registered first and so runs first. If the baseline skipped, this
// stays 0 and the printed ratio is 0.
double gBaselineSeconds = 0;

void BM_LogConvert_Baseline(benchmark::State &state) {
    const LogAppliance *a = appliance(state);
    if (a == nullptr) {
        return;
    }
    double total = 0;
    for (auto _ : state) {
        // Run through sh -c so that the redirection to /dev/null works.
        const double seconds = a->timed_run({"/bin/sh", "-c", "cat " + kOldLog + " > /dev/null"});
        if (seconds < 0) {
            state.SkipWithError("cat failed");
            return;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    gBaselineSeconds = total / static_cast<double>(state.iterations());
}

void BM_LogConvert(benchmark::State &state) {
    const LogAppliance *a = appliance(state);
    if (a == nullptr) {
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double seconds =
            a->timed_run({kUpdater, "-c", "before_service_start", "-p", "/var/old/VERSION"});
        if (seconds < 0 || !a->converted()) {
            state.SkipWithError("the conversion failed or lost records");
            return;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    const double mean = total / static_cast<double>(state.iterations());
    // Five iterations count 500000 records.
    state.SetItemsProcessed(state.iterations() * kRecords);
    std::printf("log conversion of %d records: %.3f s, %.0f records/s; cat of the same bytes "
                "%.3f s; ratio %.2f (aim: at most 5, and under 1 s)\n",
                kRecords, mean, kRecords / mean, gBaselineSeconds,
                gBaselineSeconds > 0 ? mean / gBaselineSeconds : 0.0);
}

} // namespace

// Registration order puts the baseline before the conversion, which reads gBaselineSeconds.
BENCHMARK(BM_LogConvert_Baseline)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LogConvert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
