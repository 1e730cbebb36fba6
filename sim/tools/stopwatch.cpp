/* stopwatch OUTFILE COMMAND [ARG...]: runs the command, waits for it and writes the wall time it
   took, in nanoseconds, to OUTFILE ("N\n"). Exit status: the command's, 128 + signal when a
   signal ended it, 127 when it could not run. Timing inside the appliance leaves the appliance's
   own set-up out of what a benchmark compares. */
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kNotRun = 127;

long long now_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: stopwatch OUTFILE COMMAND [ARG...]\n");
        return kNotRun;
    }
    const long long start = now_ns();
    pid_t child = -1;
    if (::posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::fprintf(stderr, "stopwatch: cannot run %s\n", argv[2]);
        return kNotRun;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return kNotRun;
        }
    }
    const long long elapsed = now_ns() - start;
    std::FILE *out = std::fopen(argv[1], "w");
    bool written = out != nullptr && std::fprintf(out, "%lld\n", elapsed) > 0;
    if (out != nullptr && std::fclose(out) != 0) {
        written = false;
    }
    if (!written) {
        std::fprintf(stderr, "stopwatch: cannot write %s\n", argv[1]);
        return kNotRun;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
