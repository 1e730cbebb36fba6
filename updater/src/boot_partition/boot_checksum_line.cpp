// Repair mode replaces single lines of the installed list: the lines naming the file are dropped
// and the package's line for it is appended; every other line keeps its place. The new list is
// written beside the package's list and moved over the installed one.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "boot_patch.h"
#include "tarnsdk/error.h"
#include "updater_execute.h"

namespace {

/* Removes the file at the end of the scope unless it was moved away. */
class RemovedAtEnd {
  public:
    explicit RemovedAtEnd(std::string path) : path_(std::move(path)) {}
    ~RemovedAtEnd() { unlink(path_.c_str()); }
    RemovedAtEnd(const RemovedAtEnd &) = delete;
    RemovedAtEnd &operator=(const RemovedAtEnd &) = delete;

  private:
    std::string path_;
};

/* The first line of the list that contains the file name; none when there is none or the list
 * cannot be read (both logged). */
std::optional<std::string> package_line(const char *szList, const char *szFile) {
    // A FIFO, device or socket as the list would keep the reader waiting: it cannot be read.
    struct stat status {};
    if (stat(szList, &status) == 0 && !S_ISREG(status.st_mode)) {
        errno = EINVAL;
        TLIBC_LOG_ERR("Failed to open %s [%m]", szList);
        return std::nullopt;
    }
    std::ifstream list(szList);
    if (!list) {
        TLIBC_LOG_ERR("Failed to open %s [%m]", szList);
        return std::nullopt;
    }
    for (std::string line; std::getline(list, line);) {
        if (line.find(szFile) != std::string::npos) {
            return line;
        }
    }
    TLIBC_LOG_ERR("Pattern [%s] doesn't present in [%s]", szFile, szList);
    return std::nullopt;
}

} // namespace

extern "C" int TARNBootReplaceChecksumLine(const char *szPackageList, const char *szInstalledList,
                                           const char *szFile) {
    if (szPackageList == nullptr || szInstalledList == nullptr || szFile == nullptr) {
        TLIBC_LOG_ERR("Bad parameter");
        return -1;
    }
    std::optional<std::string> replacement = package_line(szPackageList, szFile);
    if (!replacement) {
        return -1;
    }
    std::string temp = std::string(szPackageList) + ".tmp." + std::to_string(getpid());
    RemovedAtEnd removeTemp(temp);
    std::ofstream out(temp, std::ios::trunc);
    if (!out) {
        TLIBC_LOG_ERR("Failed to open %s [%m]", temp.c_str());
        return -1;
    }
    std::ifstream installed(szInstalledList);
    if (!installed) {
        TLIBC_LOG_ERR("Failed to open %s [%m]", szInstalledList);
        return -1;
    }
    for (std::string line; std::getline(installed, line);) {
        if (line.find(szFile) == std::string::npos) {
            out << line << '\n';
        }
    }
    out << *replacement << '\n';
    out.close();
    if (!out) {
        TLIBC_LOG_ERR("Failed to open %s [%m]", temp.c_str());
        return -1;
    }
    const char *const argv[] = {"/bin/mv", "-f", temp.c_str(), szInstalledList, nullptr};
    return UPDTExecuteArgv(argv) == 0 ? 0 : -1;
}
