// The whole settings migration from the oldest supported release (build 2170) on a realistic
// settings set, inside the emulated appliance, against a boot of the running release (the steps
// of every boot alone) in the same run. Both are whole-process runs timed by the appliance's
// stopwatch; a preloaded clock gives the moments at which the steps start, so the slowest step's
// share of the migration is printed too.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "e2e_config_realistic_settings.h"
#include "sim_root.h"

namespace fs = std::filesystem;

namespace {

const std::string kStopwatch = "/.sim/bench/stopwatch";
const std::string kElapsedPath = "/.sim/bench/elapsed_ns";
const std::string kClockLibrary = "/.sim/bench/libsyslog_clock.so";
const std::string kClockFile = "/.sim/bench/syslog_clock";
const std::string kStepStart = "update config for version: ";

/* The step that took longest and its share of the migration. */
struct SlowestStep {
    std::string name;
    double share = 0;
};

/* Steps start at the driver's "update config for version" lines; the steps of every update run
   between the program's first message and the first of those; the last step ends with the
   program (children it forks have their own process ids). */
SlowestStep slowest_step(const std::string &clock) {
    std::vector<std::pair<long long, std::string>> marks;
    std::istringstream in(clock);
    long long first = -1;
    long long end = -1;
    std::string program;
    for (std::string line; std::getline(in, line);) {
        // A message that ends with its own line break leaves an empty line.
        std::istringstream fields(line);
        long long ns = 0;
        std::string pid;
        if (!(fields >> ns >> pid)) {
            continue;
        }
        std::string message;
        std::getline(fields >> std::ws, message);
        if (first < 0) {
            first = ns;
            program = pid;
            marks.emplace_back(ns, "the steps of every update");
        }
        if (pid != program) {
            continue;
        }
        const size_t step = message.find(kStepStart);
        if (step != std::string::npos) {
            marks.emplace_back(ns, "step of build " + message.substr(step + kStepStart.size()));
        }
        if (message == "(exit)") {
            end = ns;
        }
    }
    SlowestStep slowest;
    for (size_t i = 0; i < marks.size() && end > first; ++i) {
        const long long until = i + 1 < marks.size() ? marks[i + 1].first : end;
        const double share =
            static_cast<double>(until - marks[i].first) / static_cast<double>(end - first);
        if (share > slowest.share) {
            slowest = {marks[i].second + (i + 1 == marks.size() ? " and the boot checks" : ""),
                       share};
        }
    }
    return slowest;
}

/* A fresh appliance for every run: the migration deletes and converts what it migrates. */
class MigrationAppliance {
  public:
    /* One configuration-mode run on the old settings: seconds, or -1 when it failed. */
    double timed_run(const std::string &versionFile) {
        root_ = std::make_unique<tarnsim::SimRoot>();
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        e2e_config::install_config_appliance(*root_);
        e2e_config::write_realistic_settings(*root_);
        root_->install(bin / "tarnsched", "/usr/bin/tarnsched");
        root_->install(bin / "sim_stopwatch", kStopwatch);
        root_->install(bin.parent_path() / "lib/libsyslog_clock.so", kClockLibrary);
        root_->write("/etc/ld.so.preload", kClockLibrary + "\n");
        root_->write(e2e_config::kOldVersion, "majorversion=\"5\"\nbuildnumber=\"2170\"\n");
        tarnsim::RunResult r = root_->run({kStopwatch, kElapsedPath, e2e_config::kUpdater, "-c",
                                           "before_service_start", "-p", versionFile});
        if (r.status != 0) {
            std::fprintf(stderr, "configuration mode ended with %d\n", r.status);
            return -1;
        }
        return std::stod(root_->read(kElapsedPath)) / 1e9;
    }
    std::string clock() const { return root_->read(kClockFile); }

  private:
    std::unique_ptr<tarnsim::SimRoot> root_;
};

MigrationAppliance *appliance(benchmark::State &state) {
    if (::geteuid() != 0) {
        state.SkipWithError("needs root: the emulated appliance uses namespaces and chroot");
        return nullptr;
    }
    static MigrationAppliance instance;
    return &instance;
}

double gBaselineSeconds = 0;

void BM_Migration_RunningRelease(benchmark::State &state) {
    MigrationAppliance *a = appliance(state);
    if (a == nullptr) {
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double seconds = a->timed_run(e2e_config::kCurrentVersion);
        if (seconds < 0) {
            state.SkipWithError("the boot of the running release failed");
            return;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    gBaselineSeconds = total / static_cast<double>(state.iterations());
}

void BM_Migration_From2170(benchmark::State &state) {
    MigrationAppliance *a = appliance(state);
    if (a == nullptr) {
        return;
    }
    double total = 0;
    double worstShare = 0;
    std::string worstStep;
    for (auto _ : state) {
        const double seconds = a->timed_run(e2e_config::kOldVersion);
        if (seconds < 0) {
            state.SkipWithError("the migration failed");
            return;
        }
        total += seconds;
        state.SetIterationTime(seconds);
        const SlowestStep slowest = slowest_step(a->clock());
        if (slowest.share > worstShare) {
            worstShare = slowest.share;
            worstStep = slowest.name;
        }
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["slowest_step_share"] = worstShare;
    std::printf("migration from build 2170: %.3f s (aim: under 1 s); boot of the running release "
                "%.3f s; ratio %.2f; slowest: %s, %.0f %% of the migration (aim: at most 20 %%)\n",
                mean, gBaselineSeconds, gBaselineSeconds > 0 ? mean / gBaselineSeconds : 0.0,
                worstStep.c_str(), worstShare * 100);
}

} // namespace

BENCHMARK(BM_Migration_RunningRelease)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_Migration_From2170)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
