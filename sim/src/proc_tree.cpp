/*
 * Builds the appliance's /proc in a fixed order. It mounts a real procfs at kProcfsMountPoint,
 * keeps a descriptor to the old /proc directory and covers /proc with a small tmpfs. It then
 * copies the seed files across, writes the --proc entries and adds links into the procfs for the
 * entries taken from the host kernel.
 */
#include "proc_tree.h"

#include "in_root.h"
#include "mounts.h"
#include "root_layout.h"
#include "sim_error.h"
#include "tree_copy.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tarnsim {
namespace {

// The tmpfs holds at most 4 MiB and its root is read-only for all users.
constexpr const char *kProcTmpfsData = "size=4m,mode=0555";

/* Entries of the real procfs reachable through the appliance's /proc unless seeded. */
constexpr const char *kLinkedEntries[] = {"self", "thread-self", "mounts", "filesystems",
                                          "meminfo"};

void write_entry(int procFd, const ProcEntry &entry) {
    // procFd serves as the root, so relative paths and their missing directories stay inside the
    // tmpfs.
    ParentEntry file = parent_in_root(procFd, entry.relative);
    UniqueFd fd(::openat(file.parent.get(), file.name.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd || ::write(fd.get(), entry.text.data(), entry.text.size()) !=
                   static_cast<ssize_t>(entry.text.size())) {
        throw_errno("cannot write /proc/" + entry.relative);
    }
}

void link_into_procfs(int procFd, const std::string &name) {
    std::string target = std::string(kProcfsMountPoint) + "/" + name;
    // The absolute target is valid inside the chroot; EEXIST keeps a seeded or --proc entry in
    // place of the link.
    if (::symlinkat(target.c_str(), procFd, name.c_str()) != 0 && errno != EEXIST) {
        throw_errno("cannot link /proc/" + name);
    }
}

} // namespace

void mount_proc_tree(int rootFd, const std::vector<ProcEntry> &entries) {
    mount_procfs(rootFd, kProcfsMountPoint);
    /* The caller's seed files stay readable through the covered directory's descriptor. */
    UniqueFd seeds = open_in_root(rootFd, "/proc", O_RDONLY | O_DIRECTORY);
    mount_tmpfs(rootFd, "/proc", kProcTmpfsData);
    UniqueFd proc = open_in_root(rootFd, "/proc", O_RDONLY | O_DIRECTORY);
    copy_tree_contents(seeds.get(), proc.get());
    for (const ProcEntry &entry : entries) {
        write_entry(proc.get(), entry);
    }
    for (const char *name : kLinkedEntries) {
        link_into_procfs(proc.get(), name);
    }
    // Adds one link per process id, 4096 in all.
    for (int pid = 1; pid <= kLinkedProcessIds; ++pid) {
        link_into_procfs(proc.get(), std::to_string(pid));
    }
}

} // namespace tarnsim
