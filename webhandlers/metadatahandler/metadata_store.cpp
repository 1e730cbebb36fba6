/*
 * Implements the metadata store page over a MetadataPlatform: it reads the page's data into JSON
 * and applies the page's form actions. Load and Apply both check the background move task through
 * PollCheck first. A running move makes Load skip loading data and makes Apply refuse the request.
 * LoadData fills data and sets currentVolume_ before calling LoadShares, which compares each
 * share's volume with it. Every failure goes through Fail, which records the section and key of
 * the error message and returns false.
 */
#include "metadata_store.h"

#include <strings.h>
#include <syslog.h>

namespace metadata {

namespace {

bool equals_nocase(const std::string &a, const char *b) {
    return strcasecmp(a.c_str(), b) == 0;
}

} // namespace

// Returns false so callers can write "return Fail(...)". Only the last failure's section and key
// are kept.
bool MetadataStore::Fail(const char *section, const char *key) {
    error = FormError{section, key};
    return false;
}

bool MetadataStore::PollCheck(std::string &status) {
    // The status stays "err" unless a finished move has left the database running.
    status = "err";
    switch (platform_.MoveTaskState()) {
    case MoveTask::None:
        return true;
    case MoveTask::Ready:
        // A finished task is removed by the first poll that sees it, so its result is reported
        // once. Later polls get None, which means true with status "err".
        platform_.RemoveMoveTask();
        if (platform_.DatabaseProcessRuns()) {
            status = "alive";
        }
        return true;
    case MoveTask::Running:
        // The move is still running, and callers treat false as busy.
        return false;
    }
    return false;
}

bool MetadataStore::ManageMode(std::string &mode) {
    std::string value;
    // A missing key counts as auto. The comparison ignores case, so "YES" also selects auto.
    const bool autoSelect =
        !platform_.GetSetting("pgsql_autoselect", value) || equals_nocase(value, "yes");
    if (autoSelect) {
        mode = "auto";
        return true;
    }
    // A missing pgsql_manual_mode counts as overwrite, and any value other than "overwrite" gives
    // non-overwrite.
    const bool overwrite =
        !platform_.GetSetting("pgsql_manual_mode", value) || equals_nocase(value, "overwrite");
    mode = overwrite ? "manual_overwrite" : "manual_non_overwrite";
    return true;
}

bool MetadataStore::LoadShares() {
    std::vector<ShareRecord> records;
    if (!platform_.ListShares(records)) {
        return Fail("common", "error_system");
    }
    shares = Json::Value(Json::arrayValue);
    for (const ShareRecord &record : records) {
        Json::Value entry(Json::objectValue);
        // Name and indexed flag are set before the checks below, but the entry is appended only
        // when every check passes.
        entry["sharename"] = record.name;
        entry["indexed"] = record.indexed;
        if (record.volume.empty()) {
            syslog(LOG_ERR, "%s:%d Fail to parse volume path of [%s]", __FILE_NAME__, __LINE__,
                   record.path.c_str());
            continue;
        }
        // Only a share whose path is the volume root itself is offered. A share lying below a
        // volume's root is skipped.
        if (record.volume != record.path) {
            continue;
        }
        bool usable = false;
        if (!platform_.VolumeUsable(record.volume, usable)) {
            syslog(LOG_ERR, "%s:%d Fail to get mount volume info", __FILE_NAME__, __LINE__);
            continue;
        }
        if (usable) {
            entry["pgsql_exist"] = platform_.DatabaseFound(record.name);
            // The volume the service is on counts as "ok" without a free-space check, while every
            // other volume needs HasFreeSizeForStore.
            entry["speed"] =
                record.volume == currentVolume_ || platform_.HasFreeSizeForStore(record.volume)
                    ? "ok"
                    : "no";
        } else {
            entry["pgsql_exist"] = false;
            entry["speed"] = "no";
        }
        shares.append(entry);
    }
    return true;
}

bool MetadataStore::LoadData() {
    data["metadata_enable"] = platform_.ServiceRunning();
    std::string mode;
    ManageMode(mode);
    data["metadata_manage"] = mode;
    std::string volume;
    if (!platform_.ServiceVolume(volume)) {
        syslog(LOG_ERR, "%s:%d Fail to get service setting of pgsql", __FILE_NAME__, __LINE__);
        return Fail("common", "error_system");
    }
    // Stays empty unless the service's volume belongs to a share on a mounted volume.
    data["metadata_shares"] = "";
    if (!volume.empty()) {
        // LoadShares, called below, compares each share's volume with this value.
        currentVolume_ = volume;
        std::string share;
        bool notFound = false;
        if (!platform_.ShareOfVolume(volume, share, notFound)) {
            if (!notFound) {
                syslog(LOG_ERR, "%s:%d Fail to get share by path [%s]", __FILE_NAME__, __LINE__,
                       volume.c_str());
                return Fail("common", "error_system");
            }
            // A volume with no share is logged and shown with no share selected, and it is not
            // treated as an error.
            syslog(LOG_ERR, "%s:%d Pgsql found on [%s], but share name not found", __FILE_NAME__,
                   __LINE__, volume.c_str());
        } else {
            bool usable = false;
            if (!platform_.VolumeUsable(volume, usable)) {
                syslog(LOG_ERR, "%s:%d Fail to get mount volume info of [%s]", __FILE_NAME__,
                       __LINE__, volume.c_str());
                return Fail("common", "error_system");
            }
            data["metadata_shares"] = usable ? share : "";
        }
    }
    if (!LoadShares()) {
        syslog(LOG_ERR, "%s:%d Fail to load shares", __FILE_NAME__, __LINE__);
        return Fail("common", "error_system");
    }
    return true;
}

bool MetadataStore::EnumDependServices() {
    std::vector<std::string> names;
    if (!platform_.DependentPackages(names)) {
        return Fail("common", "error_system");
    }
    data["packages"] = Json::Value(Json::arrayValue);
    for (const std::string &name : names) {
        data["packages"].append(name);
    }
    bool anyLog = false;
    for (const char *key :
         {"smbxferlog", "ftpxferlog", "tftpxferlog", "filebrowserxferlog", "webdavxferlog"}) {
        std::string value;
        // Any one of the five keys set to exactly "yes" makes transferLog true. Unlike ManageMode,
        // this match is case-sensitive. Once one key matches, the keys after it are not read.
        anyLog = anyLog || (platform_.GetSetting(key, value) && value == "yes");
    }
    data["transferLog"] = anyLog;
    return true;
}

bool MetadataStore::Load(const FieldReader &field) {
    std::string status;
    const bool noMove = PollCheck(status);
    // True tells the page that a move is in progress.
    data["check_polltask"] = !noMove;
    const std::string act = field("act_type").value_or("");
    if (act == "check_polltask") {
        // Example: after a finished move with the database running, the answer is ready true and
        // status "alive". While a move runs, it is ready false and status "err".
        data["ready"] = noMove;
        data["status"] = status;
        return true;
    }
    if (act == "enumDependServices") {
        return EnumDependServices();
    }
    // While a move runs, no data is loaded and the load still succeeds, so the page just keeps
    // polling.
    return !noMove || LoadData();
}

bool MetadataStore::SaveStore(const FieldReader &field) {
    const bool enable = field("metadata_enable").value_or("") == "on";
    if (!enable) {
        // A failed stop leaves runpgsql unchanged and returns true without loading data.
        if (!platform_.StopService()) {
            return true;
        }
        platform_.SetSetting("runpgsql", "no");
        data["check_polltask"] = false;
        return LoadData();
    }
    // A missing metadata_manage means auto. An unknown value is refused before any setting
    // changes.
    const std::string manage = field("metadata_manage").value_or("auto");
    const bool autoMode = manage == "auto";
    const bool keep = manage == "manual_non_overwrite";
    if (!autoMode && !keep && manage != "manual_overwrite") {
        syslog(LOG_ERR, "%s:%d Unknown placement [%s]", __FILE_NAME__, __LINE__, manage.c_str());
        return Fail("common", "error_system");
    }
    // Non-overwrite mode reads its share from load_metadata_shares and overwrite mode from
    // metadata_shares. Auto mode never uses target.
    const std::string target =
        field(keep ? "load_metadata_shares" : "metadata_shares").value_or("");
    const bool wasRunning = platform_.ServiceRunning();
    std::string current;
    if (!platform_.ServiceVolume(current)) {
        syslog(LOG_ERR, "%s:%d Fail to get service setting of pgsql", __FILE_NAME__, __LINE__);
        return Fail("common", "error_system");
    }
    currentVolume_ = current;
    std::string share;
    std::string volume;
    if (autoMode) {
        if (!current.empty()) {
            bool notFound = false;
            // Auto mode keeps the current volume when a share is on it and the volume is mounted.
            // Otherwise volume stays empty, and a share is chosen below.
            if (platform_.ShareOfVolume(current, share, notFound)) {
                bool usable = false;
                if (!platform_.VolumeUsable(current, usable)) {
                    syslog(LOG_ERR, "%s:%d Fail to get mount volume info of [%s]", __FILE_NAME__,
                           __LINE__, current.c_str());
                    return Fail("common", "error_system");
                }
                volume = usable ? current : "";
            } else if (!notFound) {
                syslog(LOG_ERR, "%s:%d Fail to get share by path [%s]", __FILE_NAME__, __LINE__,
                       current.c_str());
                return Fail("common", "error_system");
            }
        }
        if (volume.empty()) {
            if (!LoadShares()) {
                syslog(LOG_ERR, "%s:%d Fail to load shares", __FILE_NAME__, __LINE__);
                return Fail("common", "error_system");
            }
            share.clear();
            // Picks the first share in enumeration order that is marked "ok" and whose volume can
            // be read. ShareExists fills volume while it checks.
            for (const Json::Value &entry : shares) {
                if (entry["speed"] == "ok" &&
                    platform_.ShareExists(entry["sharename"].asString(), volume)) {
                    share = entry["sharename"].asString();
                    break;
                }
            }
            if (share.empty()) {
                syslog(LOG_ERR, "%s:%d Share not found for pgsql auto select", __FILE_NAME__,
                       __LINE__);
                return Fail("ftp", "ftp_no_share");
            }
        }
    } else {
        if (target.empty()) {
            syslog(LOG_ERR, "%s:%d Empty share name", __FILE_NAME__, __LINE__);
            return Fail("common", "error_system");
        }
        if (!platform_.ShareExists(target, volume)) {
            syslog(LOG_ERR, "%s:%d Fail to get share info of [%s]", __FILE_NAME__, __LINE__,
                   target.c_str());
            return Fail("common", "error_system");
        }
        share = target;
    }
    // Keeping the existing database skips the free-space check. Overwrite and auto modes need at
    // least kMinStoreBytes free on the target.
    if (!keep && platform_.AvailableBytes(volume) < kMinStoreBytes) {
        syslog(LOG_ERR, "%s:%d [%s] has no enough space for pgsql", __FILE_NAME__, __LINE__,
               volume.c_str());
        return Fail("metadata", "metadata_err_space");
    }
    std::string uuid;
    if (!platform_.VolumeUuid(volume, uuid)) {
        syslog(LOG_ERR, "%s:%d Fail to get FS UUID by key [%s] from [%s]", __FILE_NAME__, __LINE__,
               volume.c_str(), "/usr/tarn/etc/volume_uuid.map");
        return Fail("common", "error_system");
    }
    // The settings change only once the whole request has been found good.
    platform_.SetSetting("runpgsql", "yes");
    platform_.SetSetting("pgsql_fs_uuid", uuid);
    platform_.SetSetting("pgsql_autoselect", autoMode ? "yes" : "no");
    // pgsql_manual_mode is written only in manual mode, so switching to auto keeps the last manual
    // choice.
    if (!autoMode) {
        platform_.SetSetting("pgsql_manual_mode", keep ? "non_overwrite" : "overwrite");
    }
    // When the volume is unchanged and the service is running, there is nothing to move and the
    // data is just reloaded. A stopped service goes through StartMove even on the same volume,
    // which starts it.
    if (volume == current && wasRunning) {
        data["check_polltask"] = false;
        return LoadData();
    }
    // The task exists before the answer goes out, so the first poll already sees the move.
    if (!platform_.StartMove(MovePlan{volume, share, keep, wasRunning, current})) {
        syslog(LOG_ERR, "%s:%d Fail to fork", __FILE_NAME__, __LINE__);
        return Fail("common", "error_system");
    }
    // Tells the page to poll until the task is ready.
    data["check_polltask"] = true;
    return true;
}

bool MetadataStore::Apply(const FieldReader &field) {
    std::string status;
    if (!PollCheck(status)) {
        // One move at a time: a second one would race the first over the database.
        data["check_polltask"] = true;
        return Fail("common", "error_system");
    }
    const std::string act = field("act_type").value_or("");
    if (act == "save_store") {
        return SaveStore(field);
    }
    if (act == "save_indexed") {
        Json::Value records;
        Json::CharReaderBuilder builder;
        std::string errors;
        // A missing modRec is an empty list, which changes no share and just reloads the data.
        const std::string text = field("modRec").value_or("[]");
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(text.data(), text.data() + text.size(), &records, &errors) ||
            !records.isArray()) {
            return Fail("common", "error_system");
        }
        // Every record is checked before the first share changes: a bad list changes nothing.
        for (const Json::Value &record : records) {
            if (!record.isObject() || !record["sharename"].isString() ||
                !record["indexed"].isBool()) {
                return Fail("common", "error_system");
            }
        }
        for (const Json::Value &record : records) {
            // Failures of SetIndexed are ignored, and the reload shows each share's stored flag.
            platform_.SetIndexed(record["sharename"].asString(), record["indexed"].asBool());
        }
        return LoadData();
    }
    if (act == "clean_offline") {
        // The queueing result is ignored, and the page reloads either way.
        platform_.CleanOffline();
        return LoadData();
    }
    // Any other act_type, or a missing one, is refused.
    return Fail("common", "error_system");
}

} // namespace metadata
