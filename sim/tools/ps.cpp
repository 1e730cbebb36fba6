/* ps [-I[w...]]: the appliance's process list, one line per process, "PID USER COMMAND",
   with the process id as the first word of every line (no heading). Without "w" a line is cut
   at 80 columns, with one "w" at 132, with two or more it is never cut.

   The processes are those of the procfs that /proc/self leads to: the real /proc on the
   appliance, the hidden procfs behind the emulated appliance's /proc. */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kUnlimited = std::string::npos;

/* Line width for the options, or 0 when they are not understood. */
std::size_t width_for(int argc, char **argv) {
    if (argc == 1) {
        return 80;
    }
    std::string option = argv[1];
    if (argc != 2 || !option.starts_with("-I") ||
        option.find_first_not_of('w', 2) != std::string::npos) {
        return 0;
    }
    std::size_t ws = option.size() - 2;
    return ws == 0 ? 80 : ws == 1 ? 132 : kUnlimited;
}

fs::path procfs_root() {
    std::error_code error;
    fs::path self = fs::canonical("/proc/self", error);
    return error ? fs::path("/proc") : self.parent_path();
}

std::map<unsigned, std::string> user_names() {
    std::map<unsigned, std::string> names;
    std::ifstream passwd("/etc/passwd");
    std::string line;
    while (std::getline(passwd, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string password;
        std::string uid;
        if (std::getline(fields, name, ':') && std::getline(fields, password, ':') &&
            std::getline(fields, uid, ':') && !uid.empty() &&
            uid.find_first_not_of("0123456789") == std::string::npos) {
            names.emplace(static_cast<unsigned>(std::stoul(uid)), name);
        }
    }
    return names;
}

std::string read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/* The command line with its arguments, or "[name]" for kernel threads. */
std::string command_of(const fs::path &dir) {
    std::string cmdline = read_file(dir / "cmdline");
    while (!cmdline.empty() && cmdline.back() == '\0') {
        cmdline.pop_back();
    }
    if (!cmdline.empty()) {
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        return cmdline;
    }
    std::string comm = read_file(dir / "comm");
    if (!comm.empty() && comm.back() == '\n') {
        comm.pop_back();
    }
    return "[" + comm + "]";
}

std::vector<unsigned> process_ids(const fs::path &procfs) {
    std::vector<unsigned> pids;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(procfs, error)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos) {
            pids.push_back(static_cast<unsigned>(std::stoul(name)));
        }
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

} // namespace

int main(int argc, char **argv) {
    std::size_t width = width_for(argc, argv);
    if (width == 0) {
        std::fputs("usage: ps [-I[w...]]\n", stderr);
        return 1;
    }
    fs::path procfs = procfs_root();
    std::map<unsigned, std::string> users = user_names();
    for (unsigned pid : process_ids(procfs)) {
        fs::path dir = procfs / std::to_string(pid);
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) {
            continue; /* ended meanwhile */
        }
        auto user = users.find(st.st_uid);
        std::string userName = user != users.end() ? user->second : std::to_string(st.st_uid);
        char head[64];
        std::snprintf(head, sizeof head, "%5u %-8.8s ", pid, userName.c_str());
        std::string line = head + command_of(dir);
        if (line.size() > width) {
            line.resize(width);
        }
        std::puts(line.c_str());
    }
    return 0;
}
