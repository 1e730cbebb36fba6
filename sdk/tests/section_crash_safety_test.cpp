// A writer killed at random moments never leaves a broken settings file: after every kill the
// file is exactly one of the two complete versions that the writer alternates between, and
// the only debris is at most the temporary file of the interrupted call, which never takes the
// target's place.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "section_test_support.h"
#include "tarnsdk/file.h"
#include "tarnsdk/section.h"

namespace {

constexpr int kKills = 200;
constexpr int kMaxDelayMicroseconds = 2000;

/* Enough lines around the edited section that a kill often lands in the middle of a copy. */
std::string padding() {
    std::string text = "[pad]\n";
    for (int i = 0; i < 150; ++i) {
        text += "\tp" + std::to_string(i) + "=" + std::string(60, 'p') + "\n";
    }
    return text;
}

/* The two complete versions: they differ only in the value of "x" in section "s". */
std::string version(const char *x) {
    return "# settings\ntop=\"1\"\n" + padding() + "[s]\na=1\nb=2\nx=" + x + "\n[tail]\nz=26\n";
}

/* The child's endless series of edits: version B by a key=value write, version A again by a
 * section write (one value, or the whole section). It reports every completed edit. */
[[noreturn]] void edit_forever(const std::string &path, int progress) {
    sectiontest::Hash sectionA = sectiontest::make_hash({{"a", "1"}, {"b", "2"}, {"x", "1"}});
    for (unsigned i = 0;; ++i) {
        bool ok = TLIBCFileSetKeyValue(path.c_str(), "x", "2", nullptr) == 1 &&
                  write(progress, "B", 1) == 1;
        ok = ok &&
             (i % 2 == 0
                  ? TLIBCFileSetSectionValue(path.c_str(), "s", "x", "1", "%s=%s\n") == 0
                  : TLIBCFileSetSection(path.c_str(), "s", nullptr, sectionA.get(), nullptr) == 1);
        if (!ok || write(progress, "A", 1) != 1) {
            _exit(1); // the parent expects to kill the child: an exit shows the failure
        }
    }
}

/* Starts the writer, waits until it has completed the given number of edits (so that the
 * kill falls into the one after, of either kind), lets it run for the delay and kills it.
 * Returns the child's wait status. */
int kill_writer_after(const std::string &path, int edits, useconds_t delay) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        edit_forever(path, fds[1]);
    }
    close(fds[1]);
    char byte = 0;
    int done = 0;
    while (pid > 0 && done < edits && read(fds[0], &byte, 1) == 1) {
        ++done;
    }
    if (done == edits) {
        usleep(delay);
    }
    int status = -1;
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(fds[0]); // only now: the writer must die of the kill, not of a broken pipe
    return status;
}

bool is_prefix_of(const std::string &part, const std::string &whole) {
    return whole.compare(0, part.size(), part) == 0 && part.size() <= whole.size();
}

/* The writer runs in a memory file system where there is one: a kill tests the order of
 * writes and the rename, which every file system keeps alike, and without the cost of
 * syncing to a disk the kills fall on many more points of the edits. */
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern =
            std::filesystem::is_directory("/dev/shm")
                ? "/dev/shm/tarn-crash-XXXXXX"
                : (std::filesystem::temp_directory_path() / "tarn-crash-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::filesystem::path &path() const { return path_; }

  private:
    std::filesystem::path path_;
};

TEST(SectionCrashSafetyTest, KilledWriterLeavesOneCompleteVersion) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = (dir.path() / "conf").string();
    const std::string versionA = version("1");
    const std::string versionB = version("2");
    tarntest::write_file(path, versionA);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> edits(1, 2);
    std::uniform_int_distribution<useconds_t> delay(0, kMaxDelayMicroseconds);
    int seenA = 0;
    int seenB = 0;
    int leftTemporary = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const int status = kill_writer_after(path, edits(random), delay(random));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself (status " << status << "): an edit failed";
        const std::string now = tarntest::read_file(path);
        ASSERT_TRUE(now == versionA || now == versionB) << "broken file:\n" << now;
        (now == versionA ? seenA : seenB) += 1;
        std::vector<std::string> debris = sectiontest::entries(dir.path());
        std::erase(debris, "conf");
        ASSERT_LE(debris.size(), 1u) << "more than the interrupted call's temporary file";
        for (const std::string &name : debris) {
            EXPECT_EQ(std::string("conf.XXXXXX").size(), name.size()) << name;
            EXPECT_EQ(0u, name.rfind("conf.", 0)) << name;
            const std::string partial = tarntest::read_file(dir.path() / name);
            EXPECT_TRUE(is_prefix_of(partial, versionA) || is_prefix_of(partial, versionB))
                << "a temporary file only ever holds the start of a complete version";
            std::filesystem::remove(dir.path() / name);
            ++leftTemporary;
        }
    }
    RecordProperty("versionA", seenA);
    RecordProperty("versionB", seenB);
    RecordProperty("leftTemporary", leftTemporary);
    std::printf("%d kills: %d found version A, %d version B, %d left a temporary file\n", kKills,
                seenA, seenB, leftTemporary);
}

} // namespace
