// Task files of any content: every section is read into a record; a record that loads is
// written back to a section and read again unchanged, and its crontab line is one line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "crontab_block.h"
#include "tarnsched.h"
#include "tarnsdk/section_each.h"

namespace {

// Aborting makes the fuzzer record the input as a crash, and the message names the failed
// condition.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__);                 \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// Two records and a hash are allocated once per input, shared by every section and freed when it
// ends.
struct Scratch {
    PTARN_SCHED_TASK task = TARNSchedTaskAlloc();
    PTARN_SCHED_TASK again = TARNSchedTaskAlloc();
    PTLIBSZHASH hash = TLIBCSzHashAlloc(1024);
    ~Scratch() {
        TARNSchedTaskFree(task);
        TARNSchedTaskFree(again);
        TLIBCSzHashFree(hash);
    }
};

// A section that does not load is skipped. A record that loads is written to the hash and read
// back, and its command, weekdays and run hour must match. The callback returns 0 in every case.
int check_section(const char *, const TLIBSZHASH *pHash, void *pCtx) {
    Scratch &scratch = *static_cast<Scratch *>(pCtx);
    if (TARNSchedTaskFromHash(pHash, scratch.task) != 0) {
        return 0;
    }
    FUZZ_CHECK(TARNSchedTaskToHash(&scratch.hash, scratch.task) == 0);
    FUZZ_CHECK(TARNSchedTaskFromHash(scratch.hash, scratch.again) == 0);
    FUZZ_CHECK(std::strcmp(scratch.task->szCmd, scratch.again->szCmd) == 0);
    FUZZ_CHECK(std::strcmp(scratch.task->szWeek, scratch.again->szWeek) == 0);
    FUZZ_CHECK(scratch.task->runHour == scratch.again->runHour);
    const std::string line = tarnsched::task_crontab_line(*scratch.task);
    // The line must end in its only newline, so no field can break it across lines.
    FUZZ_CHECK(!line.empty() && line.find('\n') == line.size() - 1);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The input goes to a unique temp file because sections are read from a path.
    char path[] = "/tmp/task_file_fuzz.XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return 0;
    }
    // A short write skips the input rather than checking a partial file.
    const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) {
        Scratch scratch;
        TLIBCFileForEachSection(path, check_section, &scratch);
    }
    unlink(path);
    return 0;
}
