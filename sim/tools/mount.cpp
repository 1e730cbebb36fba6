/* mount: the appliance's mount with its UBI volumes. This kernel has no UBIFS, so
   "mount -t ubifs ubiN:NAME DIR" binds the volume's directory "/.sim/ubi/ubiN/NAME" (a directory
   of the root's real file system) onto DIR; a volume without a directory does not exist (exit
   255). Every other mount is BusyBox's. */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kUbiDir = "/.sim/ubi";

/* "ubi0:patch" -> "/.sim/ubi/ubi0/patch"; empty for another source. */
std::string volume_dir(const std::string &source) {
    std::size_t colon = source.find(':');
    if (source.rfind("ubi", 0) != 0 || colon == std::string::npos || colon + 1 == source.size() ||
        source.find('/') != std::string::npos) {
        return {};
    }
    return std::string(kUbiDir) + "/" + source.substr(0, colon) + "/" + source.substr(colon + 1);
}

int mount_ubifs(const std::string &source, const std::string &target) {
    std::string dir = volume_dir(source);
    struct stat status {};
    if (dir.empty() || ::stat(dir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        std::fprintf(stderr, "mount: mounting %s on %s failed: No such device\n", source.c_str(),
                     target.c_str());
        return 255;
    }
    if (::mount(dir.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        std::fprintf(stderr, "mount: mounting %s on %s failed: %s\n", source.c_str(),
                     target.c_str(), std::strerror(errno));
        return 255;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 5 && std::strcmp(argv[1], "-t") == 0 && std::strcmp(argv[2], "ubifs") == 0) {
        return mount_ubifs(argv[3], argv[4]);
    }
    std::vector<char *> args;
    args.push_back(const_cast<char *>("mount"));
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    ::execv("/bin/busybox", args.data());
    std::perror("mount: busybox");
    return 127;
}
