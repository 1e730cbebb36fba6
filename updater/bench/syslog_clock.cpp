/* Preloaded into the programs of a benchmark appliance (through /etc/ld.so.preload there): every
   syslog() message is also appended, after the monotonic time in nanoseconds and the process id,
   to the file named below, and the program's exit adds a line "<ns> <pid> (exit)". The migration
   benchmark reads the times at which the steps start from it. Never part of a product. */
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr const char *kClockFile = "/.sim/bench/syslog_clock";

long long now_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void record(const char *szMessage) {
    const int fd = ::open(kClockFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    char line[1024];
    const int length = std::snprintf(line, sizeof(line), "%lld %d %s\n", now_ns(),
                                     static_cast<int>(::getpid()), szMessage);
    if (length > 0) {
        const size_t size = static_cast<size_t>(length) < sizeof(line) ? static_cast<size_t>(length)
                                                                       : sizeof(line) - 1;
        [[maybe_unused]] ssize_t written = ::write(fd, line, size);
    }
    ::close(fd);
}

__attribute__((destructor)) void record_exit() {
    record("(exit)");
}

} // namespace

extern "C" void syslog(int priority, const char *szFormat, ...) {
    char message[900];
    va_list args;
    va_start(args, szFormat);
    std::vsnprintf(message, sizeof(message), szFormat, args);
    va_end(args);
    record(message);
    using VsyslogFn = void (*)(int, const char *, va_list);
    static const auto real = reinterpret_cast<VsyslogFn>(::dlsym(RTLD_NEXT, "vsyslog"));
    va_start(args, szFormat);
    real(priority, szFormat, args);
    va_end(args);
}
