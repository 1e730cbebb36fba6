/*
 * Finds the build around the running executable through /proc/self/exe: binDir is the executable's
 * directory, and libDir is the sibling "lib" of its parent, left empty when missing or
 * unresolvable.
 */
#include "self_paths.h"

#include "sim_error.h"

#include <filesystem>

namespace tarnsim {

SelfPaths locate_self() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw SimError("cannot locate tarnsim: " + error.message());
    }
    SelfPaths paths{exe.parent_path().string(), {}};
    std::filesystem::path lib =
        std::filesystem::weakly_canonical(exe.parent_path().parent_path() / "lib", error);
    if (!error && std::filesystem::is_directory(lib, error)) {
        paths.libDir = lib.string();
    }
    return paths;
}

} // namespace tarnsim
