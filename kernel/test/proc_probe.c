/*
 * Probes a proc file with requests a shell cannot make: writes of 0 bytes, a
 * text ending right at an unmapped page, a buffer that is not mapped at all,
 * one write of several pages, a write by another user, and reads with a given
 * buffer size at a given offset. Exits 0 when the kernel answers as expected.
 */
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

static int fail(const char *what) {
    fprintf(stderr, "proc_probe: %s: %s\n", what, strerror(errno));
    return 1;
}

static int open_or_die(const char *path, int flags) {
    int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0) {
        fail(path);
        exit(1);
    }
    return fd;
}

/* Two pages, the second one unmapped: a read past the first faults. */
static char *page_before_guard(long page) {
    char *pages = mmap(NULL, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED || mprotect(pages + page, page, PROT_NONE) != 0) {
        fail("mmap");
        exit(1);
    }
    return pages;
}

static int expect_written(ssize_t written, size_t length) {
    if (written != (ssize_t)length) {
        fprintf(stderr, "proc_probe: wrote %zd of %zu bytes (%s)\n", written, length,
                written < 0 ? strerror(errno) : "short");
        return 1;
    }
    return 0;
}

/* zero PATH: a write of 0 bytes is taken as 0 bytes. */
static int probe_zero(const char *path) {
    int fd = open_or_die(path, O_WRONLY);
    return expect_written(write(fd, "enable", 0), 0);
}

/* edge PATH TEXT: TEXT without a terminator, its last byte the last mapped one. */
static int probe_edge(const char *path, const char *text) {
    long page = sysconf(_SC_PAGESIZE);
    size_t length = strlen(text);
    char *end = page_before_guard(page) + page;
    memcpy(end - length, text, length);
    int fd = open_or_die(path, O_WRONLY);
    return expect_written(write(fd, end - length, length), length);
}

/* fault PATH: a buffer in an unmapped page is refused with EFAULT. */
static int probe_fault(const char *path) {
    long page = sysconf(_SC_PAGESIZE);
    char *guard = page_before_guard(page) + page;
    int fd = open_or_die(path, O_WRONLY);
    if (write(fd, guard, 16) != -1 || errno != EFAULT) {
        fprintf(stderr, "proc_probe: write from an unmapped page was not refused\n");
        return 1;
    }
    return 0;
}

/* big PATH TEXT SIZE: one write of SIZE bytes, TEXT followed by 'x'. */
static int probe_big(const char *path, const char *text, const char *size_text) {
    size_t size = strtoul(size_text, NULL, 10);
    size_t length = strlen(text);
    char *buffer = malloc(size);
    if (buffer == NULL || size < length) {
        fprintf(stderr, "proc_probe: bad size %s\n", size_text);
        return 1;
    }
    memset(buffer, 'x', size);
    memcpy(buffer, text, length);
    int fd = open_or_die(path, O_WRONLY);
    int rc = expect_written(write(fd, buffer, size), size);
    free(buffer);
    return rc;
}

/* as-user UID PATH TEXT: another user may read the file but its write is refused at open. */
static int probe_as_user(const char *uid_text, const char *path, const char *text) {
    uid_t uid = (uid_t)strtoul(uid_text, NULL, 10);
    if (setgroups(0, NULL) != 0 || setgid(uid) != 0 || setuid(uid) != 0) {
        return fail("dropping privileges");
    }
    int reader = open(path, O_RDONLY | O_CLOEXEC);
    if (reader < 0) {
        return fail("open for reading as user");
    }
    close(reader);
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t written = write(fd, text, strlen(text));
        fprintf(stderr, "proc_probe: user %u opened %s for writing (wrote %zd)\n", uid, path,
                written);
        return 1;
    }
    if (errno != EACCES) {
        return fail("open as user");
    }
    return 0;
}

/* read PATH SIZE OFFSET: one pread of SIZE bytes at OFFSET, copied to stdout. */
static int probe_read(const char *path, const char *size_text, const char *offset_text) {
    size_t size = strtoul(size_text, NULL, 10);
    off_t offset = strtol(offset_text, NULL, 10);
    char *buffer = malloc(size ? size : 1);
    int fd = open_or_die(path, O_RDONLY);
    ssize_t got = pread(fd, buffer, size, offset);
    if (got < 0) {
        return fail("pread");
    }
    fwrite(buffer, 1, (size_t)got, stdout);
    free(buffer);
    return 0;
}

int main(int argc, char **argv) {
    if (argc == 3 && strcmp(argv[1], "zero") == 0) {
        return probe_zero(argv[2]);
    }
    if (argc == 4 && strcmp(argv[1], "edge") == 0) {
        return probe_edge(argv[2], argv[3]);
    }
    if (argc == 3 && strcmp(argv[1], "fault") == 0) {
        return probe_fault(argv[2]);
    }
    if (argc == 5 && strcmp(argv[1], "big") == 0) {
        return probe_big(argv[2], argv[3], argv[4]);
    }
    if (argc == 5 && strcmp(argv[1], "as-user") == 0) {
        return probe_as_user(argv[2], argv[3], argv[4]);
    }
    if (argc == 5 && strcmp(argv[1], "read") == 0) {
        return probe_read(argv[2], argv[3], argv[4]);
    }
    fprintf(stderr, "usage: proc_probe zero|edge|fault|big|as-user|read ARGS\n");
    return 2;
}
