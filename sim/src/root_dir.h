/* The appliance root directory given by the caller, checked so that a run can never take the
   host's own directories for the appliance. */
#ifndef TARNSIM_ROOT_DIR_H
#define TARNSIM_ROOT_DIR_H

#include "unique_fd.h"

#include <string>

namespace tarnsim {

class RootDir {
  public:
    /* Resolves and opens DIR; throws SimError when it is missing, not a directory, "/" or a
       system directory. */
    static RootDir open(const std::string &dir);
    /* Opens the same directory again, by path, from the current mount namespace; throws unless
       it is still the directory checked by open(). */
    RootDir reopen() const;

    const std::string &path() const { return path_; }
    int fd() const { return fd_.get(); }

  private:
    RootDir(std::string path, tarnsdk::UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

    std::string path_; /* canonical absolute path */
    tarnsdk::UniqueFd fd_;
};

/* Whether a canonical absolute path is "/" or belongs to the host system (its top-level
   directories, and anything below /usr, /etc, /proc, /sys, /dev, /boot, /run). */
bool is_system_directory(const std::string &canonicalPath);

} // namespace tarnsim

#endif
