/*
 * Answers the SMB advanced options page. Load reads the option file's global section into JSON and
 * adds whether samba runs. Apply re-reads that section under the SMB settings lock, merges the
 * submitted form into it, writes it back and restarts samba. clearCache deletes the cache
 * databases and restarts samba. Process authenticates first and reports an error for a missing or
 * unknown action.
 */
#include "smb_adv_handler.h"

#include <syslog.h>

#include <cstring>
#include <string>

#include "net_service.h"
#include "smb_cache.h"
#include "smb_option_file.h"
#include "smb_options.h"
#include "tarnsdk/file.h"

namespace {

constexpr int kSmbLockTimeout = 10;

/* Holds the SMB settings lock for one read-modify-write of the option file. */
class SmbSettingsLock {
  public:
    // The lock is taken exclusive; held_ records whether it was got, so the destructor unlocks
    // only a lock this object holds.
    SmbSettingsLock()
        : held_(TLIBCFileLock(TLIBC_LOCK_SMB | TLIBC_LOCK_EX, kSmbLockTimeout) == 0) {}
    ~SmbSettingsLock() {
        if (held_) {
            TLIBCFileUnlock(TLIBC_LOCK_SMB);
        }
    }
    // Copying is barred so one lock is never released twice.
    SmbSettingsLock(const SmbSettingsLock &) = delete;
    SmbSettingsLock &operator=(const SmbSettingsLock &) = delete;
    bool held() const { return held_; }

  private:
    bool held_;
};

std::optional<std::string> optional_field(const char *name) {
    const char *value = WebMan::In(name, nullptr);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// A checkbox counts as set just by being present in the request, whatever its value.
bool present(const char *name) {
    return WebMan::In(name, nullptr) != nullptr;
}

smbadv::SmbForm submitted_form() {
    smbadv::SmbForm form;
    form.enableVetofile = present("enable_vetofile");
    form.symlink = present("symlink");
    form.widelink = present("widelink");
    form.msdfs = present("msdfs");
    form.resetOnZeroVc = present("reset_on_zero_vc");
    form.dirsort = present("dirsort");
    // loglevel and vetofile keep absence distinct from an empty value.
    form.loglevel = optional_field("loglevel");
    form.vetofile = optional_field("vetofile");
    return form;
}

// True only when the key reads back exactly "yes"; the four-byte buffer holds those three letters
// and the terminator.
bool samba_runs() {
    char value[4];
    return TLIBCFileGetKeyValue("/etc/tarninfo.conf", "runsamba", value, sizeof(value), 0) > 0 &&
           std::strcmp(value, "yes") == 0;
}

} // namespace

Json::Value SMBAdvOptServiceFormHandler::LoadData() {
    smbadv::OwnedHash global(smbadv::kHashSize);
    // The defaults from options_to_json(nullptr) stand when the hash cannot be made or the file
    // does not read as Read, for example when it is Missing.
    Json::Value data = smbadv::options_to_json(nullptr);
    if (global &&
        smbadv::read_global(smbadv::kOptionFile, global.address()) == smbadv::SectionRead::Read) {
        data = smbadv::options_to_json(global.get());
    }
    if (samba_runs()) {
        data["runsamba"] = true;
    }
    return data;
}

bool SMBAdvOptServiceFormHandler::SaveData() {
    smbadv::OwnedHash global(smbadv::kHashSize);
    if (!global) {
        return false;
    }
    SmbSettingsLock lock;
    if (!lock.held()) {
        syslog(LOG_ERR, "%s:%d Fail to lock SMB settings", __FILE_NAME__, __LINE__);
        return false;
    }
    // A missing file is accepted and the form is applied to an empty section; only Unusable stops
    // the save.
    if (smbadv::read_global(smbadv::kOptionFile, global.address()) ==
        smbadv::SectionRead::Unusable) {
        syslog(LOG_ERR, "%s:%d Fail to read [%s]", __FILE_NAME__, __LINE__, smbadv::kOptionFile);
        return false;
    }
    const smbadv::FormApply applied = smbadv::apply_form(global.address(), submitted_form());
    if (applied == smbadv::FormApply::Refused) {
        syslog(LOG_ERR, "%s:%d Refused option value", __FILE_NAME__, __LINE__);
    }
    // Any outcome other than Changed ends as an error without writing the file or restarting
    // samba.
    if (applied != smbadv::FormApply::Changed) {
        return false;
    }
    const bool written = smbadv::write_global(smbadv::kOptionFile, global.get());
    // The restart runs after the write attempt either way; the answer reflects only whether the
    // write succeeded.
    TLIBNetService(TLIB_SERVICE_SAMBA, TLIB_SERVICE_RESTART, 0);
    return written;
}

int SMBAdvOptServiceFormHandler::Process() {
    if (!Authenticate()) {
        return -1;
    }
    const char *action = WebMan::In("action", nullptr);
    // Actions are matched exactly and case-sensitively.
    if (action != nullptr && std::strcmp(action, "load") == 0) {
        ReportSuccess(LoadData());
    } else if (action != nullptr && std::strcmp(action, "apply") == 0) {
        if (SaveData()) {
            ReportSuccess(Json::Value());
        } else {
            ReportError();
        }
    } else if (action != nullptr && std::strcmp(action, "clearCache") == 0) {
        smbadv::clear_smb_caches();
        TLIBNetService(TLIB_SERVICE_SAMBA, TLIB_SERVICE_RESTART, 0);
        ReportSuccess(Json::Value());
    } else {
        ReportError();
    }
    return 0;
}
