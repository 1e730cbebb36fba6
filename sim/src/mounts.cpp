#include "mounts.h"

#include "in_root.h"
#include "sim_error.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <utility>

namespace tarnsim {
namespace {

/* A read-only remount of a bind must repeat the flags the source mount carries. */
unsigned long locked_flags(const std::string &mountRoot) {
    struct statvfs st {};
    if (::statvfs(mountRoot.c_str(), &st) != 0) {
        throw_errno("statvfs " + mountRoot);
    }
    constexpr std::pair<unsigned long, unsigned long> kFlags[] = {
        {ST_NOSUID, MS_NOSUID},   {ST_NODEV, MS_NODEV},           {ST_NOEXEC, MS_NOEXEC},
        {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    unsigned long flags = 0;
    for (auto [statFlag, mountFlag] : kFlags) {
        if ((st.f_flag & statFlag) != 0) {
            flags |= mountFlag;
        }
    }
    return flags;
}

/* The mount point, held open while it is mounted on through its descriptor. */
UniqueFd mount_point(int rootFd, const std::string &target) {
    return open_in_root(rootFd, target, O_PATH);
}

} // namespace

void enter_private_namespaces() {
    if (::unshare(CLONE_NEWNS) != 0) {
        throw_errno("cannot create a private mount namespace");
    }
    /* System V semaphores and shared memory are host-wide unless the run has its own IPC
       namespace: the appliance's fixed-key objects must start fresh in every run and never meet
       the host's or another run's. */
    if (::unshare(CLONE_NEWIPC) != 0) {
        throw_errno("cannot create an IPC namespace");
    }
    /* The host name is the host's unless the run has its own: an appliance program that names
       the appliance must never rename the machine the tests run on. */
    if (::unshare(CLONE_NEWUTS) != 0) {
        throw_errno("cannot create a UTS namespace");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        throw_errno("cannot make the mount namespace private");
    }
}

void bind_mount(const std::string &hostPath, int rootFd, const std::string &target, bool readOnly) {
    UniqueFd point = mount_point(rootFd, target);
    if (::mount(hostPath.c_str(), fd_path(point.get()).c_str(), nullptr, MS_BIND | MS_REC,
                nullptr) != 0) {
        throw_errno("cannot bind " + hostPath + " on " + target);
    }
    if (!readOnly) {
        return;
    }
    /* The descriptor taken before still names the covered mount point: open the new mount. */
    UniqueFd mounted = mount_point(rootFd, target);
    std::string mountRoot = fd_path(mounted.get());
    if (::mount(nullptr, mountRoot.c_str(), nullptr,
                MS_REMOUNT | MS_BIND | MS_RDONLY | locked_flags(mountRoot), nullptr) != 0) {
        throw_errno("cannot make the bind of " + hostPath + " read-only");
    }
}

void mount_tmpfs(int rootFd, const std::string &target, const std::string &data) {
    UniqueFd point = mount_point(rootFd, target);
    if (::mount("tmpfs", fd_path(point.get()).c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                data.c_str()) != 0) {
        throw_errno("cannot mount tmpfs (" + data + ") on " + target);
    }
}

void mount_procfs(int rootFd, const std::string &target) {
    UniqueFd point = mount_point(rootFd, target);
    if (::mount("proc", fd_path(point.get()).c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                nullptr) != 0) {
        throw_errno("cannot mount procfs on " + target);
    }
}

} // namespace tarnsim
