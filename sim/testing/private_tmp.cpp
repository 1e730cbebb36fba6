// The working directory's top folder under /tmp is opened before the tmpfs hides it and bound
// back through that descriptor afterwards, so tests run from a checkout under /tmp as well.
#include "private_tmp.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "unique_fd.h"

namespace tarnsim {

namespace {

constexpr std::string_view kTmp = "/tmp/";

// "/tmp/x" for a working directory "/tmp/x/build/..."; empty when it is not under /tmp.
std::string top_folder_under_tmp() {
    std::string cwd = std::filesystem::current_path().string();
    if (cwd.rfind(kTmp, 0) != 0) {
        return {};
    }
    return cwd.substr(0, cwd.find('/', kTmp.size()));
}

} // namespace

bool MountPrivateTmp(const char *options) {
    const std::string keep = top_folder_under_tmp();
    tarnsdk::UniqueFd kept;
    if (!keep.empty()) {
        kept.reset(open(keep.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!kept) {
            return false;
        }
    }
    if (mount("tmpfs", "/tmp", "tmpfs", 0, options) != 0) {
        return false;
    }
    if (!kept) {
        return true;
    }
    const std::string source = "/proc/self/fd/" + std::to_string(kept.get());
    return mkdir(keep.c_str(), 0755) == 0 &&
           mount(source.c_str(), keep.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
}

} // namespace tarnsim
