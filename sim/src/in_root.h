/* Appliance paths resolved inside the root directory the way the command will see them after
   chroot: absolute symbolic links and ".." stay inside the root, so preparing the appliance can
   never write to the host by following a link. */
#ifndef TARNSIM_IN_ROOT_H
#define TARNSIM_IN_ROOT_H

#include "unique_fd.h"

#include <string>
#include <sys/types.h>

namespace tarnsim {

using tarnsdk::UniqueFd;

/* openat2() with RESOLVE_IN_ROOT; throws SimError on failure. */
UniqueFd open_in_root(int rootFd, const std::string &path, int flags, mode_t mode = 0);

/* Creates the directory and its missing parents; answers it opened for reading. */
UniqueFd make_dirs_in_root(int rootFd, const std::string &path, mode_t mode = 0755);

/* The directory holding a path's last component (created when missing) and that component. */
struct ParentEntry {
    UniqueFd parent;
    std::string name;
};
ParentEntry parent_in_root(int rootFd, const std::string &path);

/* Creates an empty regular file unless something exists there; answers whether it created it. */
bool create_file_in_root(int rootFd, const std::string &path, mode_t mode = 0644);
/* Creates a symbolic link unless something exists there. */
void create_symlink_in_root(int rootFd, const std::string &path, const std::string &target);

/* Copies a host file to the path unless something exists there; answers whether it copied. */
bool copy_host_file_in_root(int rootFd, const std::string &hostFile, const std::string &path,
                            mode_t mode);

/* "/proc/self/fd/N": names an open file for calls that take a path, such as mount(2). */
std::string fd_path(int fd);

} // namespace tarnsim

#endif
