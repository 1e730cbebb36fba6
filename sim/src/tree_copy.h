/* Copies of directory trees that keep type, owner, mode and times, used to seed tmpfs mounts
   and to bring volume contents back to the host. Both stay on the source's file system: a
   mount found inside the tree is skipped, never entered. */
#ifndef TARNSIM_TREE_COPY_H
#define TARNSIM_TREE_COPY_H

#include <string>
#include <sys/stat.h>

namespace tarnsim {

/* Copies everything inside the directory srcDir into the (empty) directory dstDir. Throws
   SimError on failure. */
void copy_tree_contents(int srcDir, int dstDir);

/* Removes everything inside the directory dirFd. Throws SimError on failure. */
void clear_tree_contents(int dirFd);

/* Copies size bytes of an open file to another; name is for the error message. */
void copy_file_data(int srcFd, int dstFd, off_t size, const std::string &name);

/* Gives dstFd the owner, mode and modification time of st. */
void copy_attributes(int dstFd, const struct stat &st);

} // namespace tarnsim

#endif
