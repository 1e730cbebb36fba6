/*
 * Supplies two parts of the emulated kernel. The first is environment entries that preload the
 * kernel library from the build's library directory. The second is a /proc/mtd text derived from
 * the flash layout file inside the root. write_proc_mtd reads the layout, parses it into a
 * FlashLayout, and formats it back into the same buffer before writing.
 */
#include "appliance_kernel.h"

#include "flash_layout.h"
#include "in_root.h"
#include "sim_error.h"
#include "sim_kernel_paths.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarnsim {
namespace {

constexpr const char *kKernelLibrary = "libtarnkernel.so";
constexpr std::size_t kLayoutTextSize = 4096;

} // namespace

std::vector<std::string> appliance_kernel_env(const SelfPaths &self) {
    std::string library = self.libDir + "/" + kKernelLibrary;
    // An empty libDir or an unreadable library yields no entries, and the command then runs
    // without the preload.
    if (self.libDir.empty() || ::access(library.c_str(), R_OK) != 0) {
        return {};
    }
    std::vector<std::string> env = {"LD_PRELOAD=" + library};
#ifdef __SANITIZE_ADDRESS__
    /* The library is not sanitized: the sanitized programs of this build must accept it ahead
       of their runtime. */
    env.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
#endif
    return env;
}

void write_proc_mtd(int rootFd) {
    UniqueFd layoutFd;
    try {
        layoutFd = open_in_root(rootFd, kFlashLayoutPath, O_RDONLY);
    } catch (const SimError &) {
        // A missing layout file is not an error; the root simply gets no generated /proc/mtd.
        return; /* an appliance without raw flash */
    }
    char text[kLayoutTextSize];
    ssize_t length = ::read(layoutFd.get(), text, sizeof(text));
    FlashLayout layout{};
    // A read that fills all 4096 bytes counts as malformed, since the text may be cut off, so a
    // layout must be at most 4095 bytes.
    if (length < 0 || static_cast<std::size_t>(length) == sizeof(text) ||
        !parse_flash_layout(text, static_cast<std::size_t>(length), &layout)) {
        throw SimError(std::string("malformed flash layout ") + kFlashLayoutPath);
    }
    // The same buffer is reused for the output; a zero length from the formatter is treated as
    // failure.
    std::size_t procLength = format_proc_mtd(layout, text, sizeof(text));
    UniqueFd proc = open_in_root(rootFd, kProcMtdPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (procLength == 0 ||
        ::write(proc.get(), text, procLength) != static_cast<ssize_t>(procLength)) {
        throw_errno(std::string("cannot write ") + kProcMtdPath);
    }
}

} // namespace tarnsim
