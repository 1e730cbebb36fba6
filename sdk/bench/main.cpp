// Benchmark entry: runs every registered benchmark, then prints each one's ratio against its
// baseline. A baseline is the benchmark of the same name with the suffix "_Baseline".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char *kBaselineSuffix = "_Baseline";

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // Benchmarks that run outside programs ask for wall time: their baselines spend
                // their time in a child, which the process CPU clock does not see.
                times_[run.benchmark_name()] = run.run_name.time_type.empty()
                                                   ? run.GetAdjustedCPUTime()
                                                   : run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        const std::string suffix(kBaselineSuffix);
        std::printf("\nratio against baseline (lower is better):\n");
        for (const auto &[name, time] : times_) {
            size_t at = name.find(suffix);
            if (at == std::string::npos) {
                continue;
            }
            std::string measured = name.substr(0, at) + name.substr(at + suffix.size());
            auto found = times_.find(measured);
            if (found != times_.end() && time > 0) {
                std::printf("  %-48s %6.2fx\n", measured.c_str(), found->second / time);
            }
        }
    }

  private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
