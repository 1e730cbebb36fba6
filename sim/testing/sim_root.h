/* End-to-end test support: a fresh emulated appliance root per test, files placed into it and
   read back from the host side, and runs of commands inside it through tarnsim with their exit
   status, output and system log lines. Runs need root; call require_root() in SetUp(). */
#ifndef TARNSIM_SIM_ROOT_H
#define TARNSIM_SIM_ROOT_H

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tarnsim {

struct SyslogRecord {
    int severity; /* 3 for LOG_ERR */
    std::string message;
    bool operator==(const SyslogRecord &) const = default;
};
std::ostream &operator<<(std::ostream &out, const SyslogRecord &record);

struct RunOptions {
    std::string cwd;              /* working directory in the appliance; empty: "/" */
    std::vector<std::string> env; /* NAME=VALUE besides PATH */
};

struct RunResult {
    int status; /* exit status; 128 + signal when the command died from a signal */
    std::string out;
    std::string err;
    std::vector<SyslogRecord> syslog;
};

class SimRoot {
  public:
    /* A new empty root in a temporary directory. Throws std::runtime_error. */
    SimRoot();
    /* Works on an existing root directory that the caller keeps: only the scratch directory of
       the runs' logs is removed at the end. Throws std::runtime_error. */
    explicit SimRoot(const std::filesystem::path &existingRoot);
    /* Removes the root, unless something is still mounted inside it (then it stays, with a
       message on standard error, so nothing mounted is ever deleted through). */
    ~SimRoot();
    SimRoot(const SimRoot &) = delete;
    SimRoot &operator=(const SimRoot &) = delete;

    /* The root directory on the host. */
    const std::filesystem::path &root() const { return root_; }
    /* Host path of an appliance path, e.g. host("/tmp/update.progress"). */
    std::filesystem::path host(const std::string &appliancePath) const;

    /* File access from the host side; missing parent directories are created. Throw
       std::runtime_error on failure (read: also when the file does not exist). */
    void write(const std::string &appliancePath, const std::string &contents,
               mode_t mode = 0644) const;
    std::string read(const std::string &appliancePath) const;
    bool exists(const std::string &appliancePath) const;
    void mkdir(const std::string &appliancePath) const;
    void install(const std::filesystem::path &hostFile, const std::string &appliancePath,
                 mode_t mode = 0755) const;

    /* Appliance set-up for every following run. */
    void add_volume(const std::string &path, const std::string &size); /* size e.g. "64M" */
    void add_image(const std::string &device, const std::filesystem::path &imageFile);
    void set_proc(const std::string &relative, const std::string &text);
    void add_bind(const std::filesystem::path &hostPath, const std::string &appliancePath,
                  bool readOnly);

    /* Creates (or overwrites) an ext2 image of sizeKiB KiB with 1 KiB blocks, filled with the
       contents of populateFrom when given. Throws std::runtime_error. */
    static void make_ext2_image(const std::filesystem::path &image, std::uint64_t sizeKiB,
                                const std::filesystem::path &populateFrom = {});

    /* Runs argv inside the appliance. Throws std::runtime_error when tarnsim cannot start. */
    RunResult run(const std::vector<std::string> &argv, const RunOptions &options = {}) const;

  private:
    std::filesystem::path base_; /* temporary directory holding the log file (and a new root) */
    std::filesystem::path root_;
    std::vector<std::string> setupArgs_;
};

/* The build tree: $TARN_BUILD_DIR (set by CTest), else the parent of the test binary's
   directory. */
std::filesystem::path build_dir();

/* Marks the current test skipped unless the process runs as root; call it from SetUp(), where
   a skip also keeps the test body from running. Defined in the test library (require_root.cpp). */
void require_root();

/* Mount points on the host at or below a directory (from /proc/self/mountinfo). */
std::vector<std::string> host_mounts_under(const std::filesystem::path &dir);

/* Records of a tarnsim capture file: lines "<SEVERITY>MESSAGE"; a line without that prefix
   continues the previous record's message. */
std::vector<SyslogRecord> parse_syslog_capture(const std::string &contents);

} // namespace tarnsim

#endif
