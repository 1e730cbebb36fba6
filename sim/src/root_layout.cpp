/*
 * Creates the appliance's fixed directories, library links and mount points inside the root
 * through its descriptor, then installs BusyBox and the appliance tools. prepare_root runs these
 * steps in this order with the umask cleared for the whole sequence, so each directory it creates
 * gets exactly the listed mode.
 */
#include "root_layout.h"

#include "appliance_tools.h"
#include "busybox_install.h"
#include "in_root.h"

#include <sys/stat.h>

namespace tarnsim {
namespace {

struct BaseDirectory {
    const char *path;
    mode_t mode;
};

// /tmp gets 01777 (sticky and writable by all), /root 0700 and /proc 0555. These exact modes
// depend on prepare_root clearing the umask first.
constexpr BaseDirectory kBaseDirectories[] = {
    {"/bin", 0755},          {"/sbin", 0755},    {"/usr/bin", 0755},       {"/usr/sbin", 0755},
    {"/usr/tarn/bin", 0755}, {"/etc", 0755},     {"/etc.defaults", 0755},  {"/tmp", 01777},
    {"/tmp/lock", 0755},     {"/var/log", 0755}, {"/dev", 0755},           {"/proc", 0555},
    {"/mnt", 0755},          {"/root", 0700},    {kProcfsMountPoint, 0555}};

bool host_is_directory(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/* The layout gets the modes it asks for, whatever the caller's umask. */
class ClearedUmask {
  public:
    ClearedUmask() : saved_(::umask(0)) {}
    ~ClearedUmask() { ::umask(saved_); }
    ClearedUmask(const ClearedUmask &) = delete;
    ClearedUmask &operator=(const ClearedUmask &) = delete;

  private:
    mode_t saved_;
};

void make_directories(int rootFd) {
    for (const BaseDirectory &dir : kBaseDirectories) {
        make_dirs_in_root(rootFd, dir.path, dir.mode);
    }
}

/* lib -> usr/lib as on a merged-/usr host, and the library mount points. */
void make_library_points(int rootFd, const SelfPaths &self) {
    for (const std::string &dir : host_library_dirs()) {
        make_dirs_in_root(rootFd, dir);
        // Example: "/usr/lib" gives relative "usr/lib" and the link "/lib" with the relative
        // target "usr/lib", so the link resolves inside the root wherever the root is mounted.
        // "/usr/lib64" likewise gives "/lib64".
        std::string relative = dir.substr(1);
        create_symlink_in_root(rootFd, "/" + relative.substr(relative.find('/') + 1), relative);
    }
    if (!self.libDir.empty()) {
        make_dirs_in_root(rootFd, self.libDir);
    }
}

void make_mount_points(int rootFd, const SimOptions &options) {
    for (const char *device : kHostDevices) {
        create_file_in_root(rootFd, device);
    }
    for (const ImageOptions &image : options.images) {
        create_file_in_root(rootFd, image.device, 0600);
    }
    for (const VolumeOptions &volume : options.volumes) {
        make_dirs_in_root(rootFd, volume.path);
    }
    for (const BindOptions &bind : options.binds) {
        // The host side decides the kind of mount point: a host directory needs a directory to
        // bind onto, and anything else needs an empty file.
        if (host_is_directory(bind.host)) {
            make_dirs_in_root(rootFd, bind.path);
        } else {
            create_file_in_root(rootFd, bind.path);
        }
    }
}

} // namespace

std::vector<std::string> host_library_dirs() {
    std::vector<std::string> dirs;
    for (const char *dir : {"/usr/lib", "/usr/lib64"}) {
        if (host_is_directory(dir)) {
            dirs.emplace_back(dir);
        }
    }
    return dirs;
}

void prepare_root(int rootFd, const SimOptions &options, const SelfPaths &self) {
    // Lives until prepare_root returns, also when a step throws, and then restores the caller's
    // umask.
    ClearedUmask exactModes;
    make_directories(rootFd);
    make_library_points(rootFd, self);
    make_mount_points(rootFd, options);
    install_busybox(rootFd);
    install_appliance_tools(rootFd, self.binDir);
}

} // namespace tarnsim
