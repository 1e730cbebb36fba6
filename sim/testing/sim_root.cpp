/*
 * Gives each test an appliance root on the host: appliance paths map to paths below root_, files
 * are written and read there directly, and set-up calls collect tarnsim options that every later
 * run passes on. A scratch directory base_ holds each run's syslog capture, and for a fresh root
 * also the root itself. run starts the tarnsim binary from the build tree with those options, then
 * parses the capture into severity and message records. The destructor deletes base_ only when
 * /proc/self/mountinfo shows nothing mounted below it.
 */
#include "sim_root.h"

#include "process_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnsim {
namespace {

namespace fs = std::filesystem;

// Strips every leading slash, so "/" gives "" and "//etc" gives "etc"; joining an absolute path
// with std::filesystem's / would discard root_.
std::string relative_part(const std::string &appliancePath) {
    if (appliancePath.empty() || appliancePath.front() != '/') {
        throw std::runtime_error("appliance path must be absolute: '" + appliancePath + "'");
    }
    std::size_t first = appliancePath.find_first_not_of('/');
    return first == std::string::npos ? std::string() : appliancePath.substr(first);
}

std::string read_host_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/* mountinfo escapes blanks and backslashes in paths as octal "\ooo". */
std::string unescape_octal(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a backslash followed by three more characters is decoded, e.g. "\040" becomes a
        // blank.
        if (text[i] == '\\' && i + 3 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8)));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

fs::path make_scratch_directory() {
    std::string pattern = (fs::temp_directory_path() / "tarnsim-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the writable buffer, so pattern then holds the created
    // directory's name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

} // namespace

std::ostream &operator<<(std::ostream &out, const SyslogRecord &record) {
    return out << "<" << record.severity << ">" << record.message;
}

// base_ is declared before root_, so it exists when root_ is derived from it; permissions sets
// 0755 regardless of the umask.
SimRoot::SimRoot() : base_(make_scratch_directory()), root_(base_ / "root") {
    fs::create_directory(root_);
    fs::permissions(root_, fs::perms(0755));
}

SimRoot::SimRoot(const fs::path &existingRoot)
    : base_(make_scratch_directory()), root_(fs::absolute(existingRoot)) {
    // The destructor does not run when a constructor throws, so the scratch directory is removed
    // here.
    if (!fs::is_directory(root_)) {
        fs::remove_all(base_);
        throw std::runtime_error("not a directory: " + root_.string());
    }
}

SimRoot::~SimRoot() {
    // For an existing root only base_ is checked and removed; the caller's root is left untouched.
    std::vector<std::string> mounts = host_mounts_under(base_);
    if (!mounts.empty()) {
        std::fprintf(stderr, "SimRoot: %s left in place, still mounted: %s\n", base_.c_str(),
                     mounts.front().c_str());
        return;
    }
    std::error_code ignored;
    fs::remove_all(base_, ignored);
}

fs::path SimRoot::host(const std::string &appliancePath) const {
    return root_ / relative_part(appliancePath);
}

void SimRoot::write(const std::string &appliancePath, const std::string &contents,
                    mode_t mode) const {
    fs::path path = host(appliancePath);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    // Closing first makes a failed flush show in the stream state; chmod applies mode even to a
    // file that already existed.
    out.close();
    if (!out || ::chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string SimRoot::read(const std::string &appliancePath) const {
    return read_host_file(host(appliancePath));
}

bool SimRoot::exists(const std::string &appliancePath) const {
    std::error_code error;
    // symlink_status counts a dangling symlink as existing; an error reports false instead of
    // throwing.
    return fs::exists(fs::symlink_status(host(appliancePath), error));
}

void SimRoot::mkdir(const std::string &appliancePath) const {
    fs::create_directories(host(appliancePath));
}

void SimRoot::install(const fs::path &hostFile, const std::string &appliancePath,
                      mode_t mode) const {
    fs::path path = host(appliancePath);
    fs::create_directories(path.parent_path());
    fs::copy_file(hostFile, path, fs::copy_options::overwrite_existing);
    if (::chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot set the mode of " + path.string());
    }
}

void SimRoot::add_volume(const std::string &path, const std::string &size) {
    // Set-up options accumulate in call order and are never removed, so they apply to every later
    // run of this root.
    setupArgs_.insert(setupArgs_.end(), {"--volume", path + ":" + size});
}

void SimRoot::add_image(const std::string &device, const fs::path &imageFile) {
    setupArgs_.insert(setupArgs_.end(), {"--image", device + ":" + imageFile.string()});
}

void SimRoot::set_proc(const std::string &relative, const std::string &text) {
    setupArgs_.insert(setupArgs_.end(), {"--proc", relative + "=" + text});
}

void SimRoot::add_bind(const fs::path &hostPath, const std::string &appliancePath, bool readOnly) {
    setupArgs_.insert(setupArgs_.end(), {"--bind", hostPath.string() + ":" + appliancePath +
                                                       (readOnly ? ":ro" : "")});
}

void SimRoot::make_ext2_image(const fs::path &image, std::uint64_t sizeKiB,
                              const fs::path &populateFrom) {
    // -F lets mke2fs work on a regular file; with 1024-byte blocks the trailing block count equals
    // sizeKiB.
    std::vector<std::string> argv = {"/sbin/mke2fs", "-q", "-t", "ext2", "-F", "-b", "1024"};
    if (!populateFrom.empty()) {
        argv.insert(argv.end(), {"-d", populateFrom.string()});
    }
    argv.insert(argv.end(), {image.string(), std::to_string(sizeKiB)});
    ProcessResult result = run_process(argv);
    if (result.status != 0) {
        throw std::runtime_error("mke2fs failed for " + image.string() + ": " + result.err);
    }
}

RunResult SimRoot::run(const std::vector<std::string> &argv, const RunOptions &options) const {
    fs::path syslog = base_ / "run.syslog";
    // The previous run's capture is removed first, so a run that writes none returns an empty
    // syslog rather than old records.
    fs::remove(syslog);
    // The order is the tarnsim binary, root, capture path, set-up options, working directory,
    // environment, then "--" and the command.
    std::vector<std::string> args = {(build_dir() / "bin" / "tarnsim").string(), "--root",
                                     root_.string(), "--syslog", syslog.string()};
    args.insert(args.end(), setupArgs_.begin(), setupArgs_.end());
    if (!options.cwd.empty()) {
        args.insert(args.end(), {"--cwd", options.cwd});
    }
    for (const std::string &entry : options.env) {
        args.insert(args.end(), {"--env", entry});
    }
    args.emplace_back("--");
    args.insert(args.end(), argv.begin(), argv.end());

    ProcessResult process = run_process(args);
    RunResult result{process.status, std::move(process.out), std::move(process.err), {}};
    if (fs::exists(syslog)) {
        result.syslog = parse_syslog_capture(read_host_file(syslog));
    }
    return result;
}

fs::path build_dir() {
    if (const char *dir = std::getenv("TARN_BUILD_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    // The test binary is taken to live in a bin directory of the build tree, e.g. /build/bin/x
    // gives /build.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

std::vector<std::string> host_mounts_under(const fs::path &dir) {
    // Canonicalising matches the resolved paths mountinfo lists even when the temporary directory
    // is reached through a symlink.
    const std::string prefix = fs::weakly_canonical(dir).string();
    std::vector<std::string> found;
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountinfo, line)) {
        std::istringstream fields(line);
        std::string skipped;
        std::string mountPoint;
        /* Fields: mount id, parent id, device, root within the file system, mount point. */
        fields >> skipped >> skipped >> skipped >> skipped >> mountPoint;
        mountPoint = unescape_octal(mountPoint);
        // Comparing against prefix plus "/" keeps /tmp/ab from matching /tmp/a.
        if (mountPoint == prefix || mountPoint.starts_with(prefix + "/")) {
            found.push_back(mountPoint);
        }
    }
    return found;
}

std::vector<SyslogRecord> parse_syslog_capture(const std::string &contents) {
    std::vector<SyslogRecord> records;
    std::istringstream lines(contents);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t close = line.find('>');
        // A header needs '<', at least one digit and only digits up to '>', so "<3>boom" gives
        // severity 3 and "<>x" is not a header.
        bool header = line.starts_with('<') && close != std::string::npos && close > 1 &&
                      line.find_first_not_of("0123456789", 1) == close;
        if (header) {
            records.push_back({std::stoi(line.substr(1, close - 1)), line.substr(close + 1)});
        } else if (!records.empty()) {
            records.back().message += "\n" + line;
        }
    }
    return records;
}

} // namespace tarnsim
