/* Files of the emulated appliance kernel inside the root: the flash layout that the kernel
   library and the sim tools keep consistent, fault switches and the kernel call's answer. */
#ifndef TARNSIM_SIM_KERNEL_PATHS_H
#define TARNSIM_SIM_KERNEL_PATHS_H

namespace tarnsim {

inline constexpr const char *kFlashLayoutPath = "/.sim/flash/layout";
inline constexpr const char *kFlashLayoutTempPath = "/.sim/flash/layout.tmp";
inline constexpr const char *kFlashLockLogPath = "/.sim/flash/lock.log";
/* A locked device N has the file "<kFlashLockedPrefix>N": it refuses erase and write. */
inline constexpr const char *kFlashLockedPrefix = "/.sim/flash/locked.mtd";
inline constexpr const char *kProcMtdPath = "/proc/mtd";
inline constexpr const char *kFaultDir = "/.sim/faults";
inline constexpr const char *kCall405AnswerPath = "/.sim/kernel/call405";
/* When present, answers the release calls instead of kCall405AnswerPath. */
inline constexpr const char *kCall405ReleaseAnswerPath = "/.sim/kernel/call405.release";
inline constexpr const char *kCall405LogPath = "/.sim/kernel/call405.log";
inline constexpr const char *kDiskTableDir = "/.sim/disks";
/* When this directory exists, every process that ends through exit() leaves its peak resident
   size there (peak_rss.cpp). */
inline constexpr const char *kPeakRssDir = "/.sim/rss";
/* Where the FIS directory lives: the device of this name in the layout. */
inline constexpr const char *kFisDirectoryName = "FIS Directory";

} // namespace tarnsim

#endif
