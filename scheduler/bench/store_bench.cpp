// Runs the task store timings inside a fresh emulated appliance and prints them (needs root).
#include <cstdio>
#include <exception>

#include "sim_root.h"

int main() {
    try {
        tarnsim::SimRoot root;
        root.install(tarnsim::build_dir() / "bin/scheduler_bench_appliance",
                     "/bin/scheduler_bench_appliance");
        const tarnsim::RunResult r = root.run({"/bin/scheduler_bench_appliance"});
        std::fputs(r.out.c_str(), stdout);
        std::fputs(r.err.c_str(), stderr);
        return r.status;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "scheduler_bench: %s\n", error.what());
        return 1;
    }
}
