/* tarnsim: runs a command inside the emulated appliance built in a root directory. */
#include "options.h"
#include "sim_error.h"
#include "sim_run.h"

#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        tarnsim::SimOptions options;
        // Option errors are caught on their own so that only they print the usage text.
        try {
            options = tarnsim::parse_options(args);
        } catch (const tarnsim::SimError &error) {
            // %.*s with an explicit length is used because kUsage is a string_view with no
            // guaranteed terminator.
            std::fprintf(stderr, "tarnsim: %s\n%.*s", error.what(),
                         static_cast<int>(tarnsim::kUsage.size()), tarnsim::kUsage.data());
            return tarnsim::kSetupFailedStatus;
        }
        // run_sim receives the untouched argv, program name included.
        return tarnsim::run_sim(options, std::span<char *>(argv, static_cast<std::size_t>(argc)));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tarnsim: %s\n", error.what());
        return tarnsim::kSetupFailedStatus;
    }
}
