// Update mode: phases A (analysis), P (boot media), C (staging and migration) and R (result),
// then the rollback of the boot media when the run failed, and the final report.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis.h"
#include "boot_media.h"
#include "driver_buffer.h"
#include "flash_patch.h"
#include "libconfigupdate.h"
#include "modes.h"
#include "progress.h"
#include "result_keys.h"
#include "run_settings.h"
#include "staging.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "unique_fd.h"
#include "update_log.h"

namespace {

// The name has no directory part, so stat and the shell look it up in the working directory, which
// is the updater directory once enter_updater_directory has run.
constexpr const char *kBootLoaderScript = "uboot_do_upd.sh";

// Continue moves on to the next phase, Rollback has run() call roll_back before finish, and Final
// goes straight to finish.
enum class Next { Continue, Rollback, Final };

// One update run: each phase records its outcome in result_ and phase_, and finish turns the pair
// into the progress value, the log entry and the return code.
class UpdateRun {
  public:
    UpdateRun(const char *szProgram, const UpdtOptions &options)
        : program_(szProgram), options_(options) {}

    // finish runs on every path, so the driver buffer is released and the starting directory
    // restored even after an early failure.
    int run() {
        UPDTSetupPatchTables();
        Next next = phases();
        if (next == Next::Rollback) {
            roll_back();
        }
        return finish();
    }

  private:
    // Ends the run without a rollback; the phase is kept so the failure is reported under it.
    Next fail(int result, char phase) {
        result_ = result;
        phase_ = phase;
        return Next::Final;
    }

    // A group update or a repair skips the package analysis and staging, but the other steps still
    // run.
    bool skips_package_steps() const { return gGroupUpdate || options_.repair; }

    // A step runs only while every earlier step returned Continue. A Continue can still carry a
    // nonzero result_ from the boot media step; migration then runs and the run rolls back
    // afterwards. When migration cannot start, complete is skipped, and an OK result still ends in
    // success with the backup removed.
    Next phases() {
        Next next = enter_updater_directory();
        if (next == Next::Continue) {
            next = analyze();
        }
        if (next == Next::Continue) {
            next = reserve_driver_buffer();
        }
        if (next == Next::Continue) {
            next = check_boot_loader_script();
        }
        if (next == Next::Continue) {
            next = update_boot_media();
        }
        if (next == Next::Continue) {
            next = stage();
        }
        if (next != Next::Continue) {
            return next;
        }
        if (migrate_settings()) {
            complete();
        }
        if (result_ != UPDT_OK) {
            return Next::Rollback;
        }
        remove_flash_backup();
        return Next::Final;
    }

    // Saves the current directory for finish, then moves into the program's own directory. For
    // example, "/x/upd@te/updater" gives "/x/upd@te", "/updater" gives "/", and a bare "updater"
    // gives gszVolumePath plus "/upd@te".
    Next enter_updater_directory() {
        start_dir_.reset(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!start_dir_) {
            TLIBC_LOG_ERR("fail to open current directory. errno=%d, %s", errno, strerror(errno));
            return fail(UPDT_ERR_OPEN_CWD, UPDT_PHASE_ANALYSIS);
        }
        std::string dir = program_;
        size_t slash = dir.rfind('/');
        if (slash == std::string::npos) {
            dir = std::string(gszVolumePath) + "/upd@te";
        } else {
            // A slash at index 0 keeps the "/" rather than leaving an empty path.
            dir.resize(slash == 0 ? 1 : slash);
        }
        // gszUpdaterPath receives the absolute path, which remove_flash_backup builds on later.
        if (chdir(dir.c_str()) != 0 || getcwd(gszUpdaterPath, sizeof(gszUpdaterPath)) == nullptr) {
            TLIBC_LOG_ERR("fail to chdir, errno = %d, %s", errno, strerror(errno));
            return fail(UPDT_ERR_CHDIR, UPDT_PHASE_ANALYSIS);
        }
        UPDTSetProgress(UPDT_PHASE_ANALYSIS, 10);
        return Next::Continue;
    }

    Next analyze() {
        if (skips_package_steps()) {
            return Next::Continue;
        }
        // Fills patch_, which stage reads later.
        int result = UPDTAnalyze(gNetworkInstall, &patch_);
        if (result != UPDT_OK) {
            const char *key = UPDTResultKeyGet(result);
            TLIBC_LOG_ERR("fail to analyze, error = %d, %s", result, key != nullptr ? key : "");
            return fail(result, UPDT_PHASE_ANALYSIS);
        }
        UPDTSetProgress(UPDT_PHASE_ANALYSIS, 100);
        return Next::Continue;
    }

    Next reserve_driver_buffer() {
        // finish releases the buffer with 0 whatever happens, even when this call failed.
        int result = UPDTDriverBufferSet(1);
        return result == UPDT_OK ? Next::Continue : fail(result, UPDT_PHASE_ANALYSIS);
    }

    Next check_boot_loader_script() {
        UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 0);
        // Set before the script runs, so a failure here is reported under the boot media phase.
        phase_ = UPDT_PHASE_BOOT_MEDIA;
        struct stat script {};
        if (stat(kBootLoaderScript, &script) != 0) {
            TLIBC_LOG_ERR("%s(%d): Skip bootloader update, no %s exists",
                          "TARNRedBootUpdCheckAndApply", __LINE__, kBootLoaderScript);
            return Next::Continue;
        }
        // The script decides itself whether the boot loader needs an update; only a failure
        // to run it at all stops the run. A FIFO, device or socket under its name cannot be run
        // (the shell would wait on it for ever).
        const char *const argv[] = {"/bin/sh", kBootLoaderScript, nullptr};
        // Only a regular file is handed to the shell; anything else counts as status -1.
        int status = S_ISREG(script.st_mode) ? TLIBCExecv(argv[0], argv, 1) : -1;
        // 127 is the shell's status for a script it could not find or run. Any other nonzero
        // status from the script is accepted.
        if (status < 0 || status == 127) {
            TLIBC_LOG_ERR("%s(%d):Execute %s Error", "TARNRedBootUpdCheckAndApply", __LINE__,
                          kBootLoaderScript);
            TLIBC_LOG_ERR("fail to check if the uboot update is needed");
            return fail(UPDT_ERR_PATCH_PLAN, UPDT_PHASE_BOOT_MEDIA);
        }
        return Next::Continue;
    }

    Next update_boot_media() {
        // result_ takes the outcome's result whatever comes next, so a Continue with a nonzero
        // result leads to a rollback in phases.
        UpdtBootMediaOutcome outcome = UPDTBootMediaStage(options_.repair ? 1 : 0);
        result_ = outcome.result;
        switch (outcome.next) {
        case UpdtBootMediaNext::Continue:
            return Next::Continue;
        case UpdtBootMediaNext::Rollback:
            return Next::Rollback;
        case UpdtBootMediaNext::Final:
            break;
        }
        return Next::Final;
    }

    Next stage() {
        // The staging phase is entered even when skipped, so later failures are reported under it.
        UPDTSetProgress(UPDT_PHASE_STAGING, 0);
        phase_ = UPDT_PHASE_STAGING;
        if (skips_package_steps()) {
            return Next::Continue;
        }
        int result = UPDTStage(&patch_, options_.decompress ? 1 : 0);
        if (result != UPDT_OK) {
            result_ = result;
            // Unlike the earlier phases, a staging failure asks for a rollback.
            return Next::Rollback;
        }
        return Next::Continue;
    }

    /* The settings of the release being replaced, brought into the new release's form. Only
     * an installed system has them; a group update leaves them to each member. False when the
     * migration could not even start: the run then ends without its completion message. */
    bool migrate_settings() {
        // Nothing to migrate here, so the completion message is still logged.
        if (gNetworkInstall || gGroupUpdate) {
            return true;
        }
        CONFIG_UPDATE_INFO info{};
        if (ConfigUpdatePrepare("/etc.defaults/VERSION", "all", &info) != 0) {
            return false;
        }
        // A failed migration is only logged; the run still counts it as started.
        if (ConfigUpdateRun(info.buildNumber, info.event, gUpgradeSteps) != 0) {
            TLIBC_LOG_ERR("faile to do config update");
        }
        return true;
    }

    void complete() {
        UPDTSetProgress(UPDT_PHASE_STAGING, 100);
        UPDTSetProgress(UPDT_PHASE_RESULT, 0);
        phase_ = UPDT_PHASE_RESULT;
        TLIBC_LOG_ERR("Congratulation!! The update has been completed!!");
        UPDTLog("Congratulation!! The update has been completed!!");
    }

    // On a UBIFS root, only UPDTUbifsRestore runs; when it fails the function returns before
    // removing the backup. Without UBIFS, the boot media and flash are restored. A group update
    // only removes the backup directory.
    void roll_back() {
        // A group update made no backups: there is nothing to restore from.
        if (!gGroupUpdate && gUbifsRoot && UPDTUbifsRestore() != 0) {
            return; // the flash backup directory stays where the volume could not be mounted
        }
        if (!gGroupUpdate && !gUbifsRoot) {
            restore_boot_media();
        }
        remove_flash_backup();
    }

    void restore_boot_media() {
        // A failed eMMC restore is logged, and the flash rollback below still runs.
        if (gEmmcBoot && UPDTEmmcRestore() != 0) {
            TLIBC_LOG_ERR("fail to rollback flash (restore)");
        }
        int count = 0;
        const TARN_FIS_ENTRY *pDirectory = UPDTFlashDirectoryGet(&count);
        restore_flash(pDirectory, count);
    }

    void restore_flash(const TARN_FIS_ENTRY *pDirectory, int count) {
        if (UPDTRollBack(pDirectory, count) != 0) {
            TLIBC_LOG_ERR("UPDTRollBack() fail");
        }
    }

    void remove_flash_backup() {
        std::string backup = std::string(gszUpdaterPath) + "/" + SZ_FLASH_BACKUP_DIR;
        // Runs "rm -rf" on the absolute path, so the working directory does not matter. A nonzero
        // status is only logged.
        int status = TLIBCExec("/bin/rm", "-rf", backup.c_str(), nullptr, nullptr);
        if (status != 0) {
            TLIBC_LOG_ERR("fail to remove %s [%d]", backup.c_str(), status);
        }
    }

    int finish() {
        // A failed release replaces any earlier result, including OK.
        int released = UPDTDriverBufferSet(0);
        if (released != UPDT_OK) {
            result_ = released;
        }
        UPDTFlashDirectoryFree();
        // Empty when the current directory could not be opened, and then there is nowhere to
        // return to.
        if (start_dir_) {
            if (fchdir(start_dir_.get()) != 0) {
                result_ = UPDT_ERR_RETURN_CWD;
            }
            start_dir_.reset();
        }
        if (result_ == UPDT_OK) {
            UPDTSetProgress(phase_, 0);
            return 0;
        }
        // 64 bytes hold the fixed text plus any int.
        char message[64];
        snprintf(message, sizeof(message), "Failed to accomplish the update! (errno = %d)",
                 result_);
        TLIBC_LOG_ERR("%s", message);
        UPDTLog(message);
        // The progress carries the negated code. For example, result 5 in the staging phase gives
        // UPDTSetProgress(staging, -5).
        UPDTSetProgress(phase_, -result_);
        return result_;
    }

    const char *program_;
    // A reference: the caller's options must outlive the run, which holds for the single call in
    // UPDTRunUpdateMode.
    const UpdtOptions &options_;
    tarnsdk::UniqueFd start_dir_;
    UPDTPatchVersion patch_{};
    int result_ = UPDT_OK;
    char phase_ = UPDT_PHASE_ANALYSIS;
};

} // namespace

int UPDTRunUpdateMode(const char *szProgram, const UpdtOptions &options) {
    // The temporary UpdateRun lives only for this call, and its result is the program's result
    // before the caller masks it to 8 bits.
    return UpdateRun(szProgram, options).run();
}
