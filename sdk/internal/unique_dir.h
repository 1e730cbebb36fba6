/* Owner of one directory stream: closed when the owner goes away. */
#ifndef TARNSDK_UNIQUE_DIR_H
#define TARNSDK_UNIQUE_DIR_H

#include <dirent.h>
#include <memory>

namespace tarnsdk {

struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

} // namespace tarnsdk

#endif
