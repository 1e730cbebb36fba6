// Entry of the updater: the start steps common to every mode, then the chosen mode.
#include <syslog.h>
#include <unistd.h>

#include "command_line.h"
#include "manutil_is_usb_boot.h"
#include "modes.h"
#include "progress.h"
#include "run_lock.h"
#include "run_settings.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "update_log.h"

namespace {

constexpr int kExitFailure = 255; // the program's result -1

void detect_boot_flags() {
    gUsbBoot = TARNIsUsbBoot();
    gUbifsRoot = TLIBCConfSupportUbifsVolume();
    gEmmcBoot = TLIBCConfDefaultIsYes("support_emmc_boot");
}

} // namespace

int main(int argc, char **argv) {
    // A second run must not touch the progress, message or log files of the one running.
    const updt::RunLock lock;
    if (!lock.held()) {
        return UPDT_ERR_RUN_LOCKED;
    }
    detect_boot_flags();
    TLIBC_LOG_ERR("Start of the updater...");
    UPDTSetProgress(UPDT_PHASE_ANALYSIS, 0);
    UPDTLogTrim();
    UPDTLog("Start of the update...");
    UPDTSettingCopy(gszVolumePath, sizeof(gszVolumePath), "/volume1");

    UpdtOptions options;
    switch (UPDTParseOptions(argc, argv, &options)) {
    case UpdtParseOutcome::Help:
        UPDTPrintUsage(stdout);
        return 0;
    case UpdtParseOutcome::Invalid:
        return kExitFailure;
    case UpdtParseOutcome::Run:
        break;
    }
    gNetworkInstall = access("/initrd", F_OK) != 0 ? 1 : 0;

    switch (options.mode) {
    case UpdtMode::DiskCheck:
        return UPDTRunDiskCheckMode() & 0xFF;
    case UpdtMode::Config:
        return UPDTRunConfigMode(options) & 0xFF;
    case UpdtMode::Update:
        break;
    }
    return UPDTRunUpdateMode(argv[0], options) & 0xFF;
}
