/*
 * Converts the "global" section of the SMB option file, held as a string hash, to the page's JSON
 * and back. Two tables tie each form field to its keys: a flag row is stored as "yes" or removed,
 * and a value row is stored as its text or removed. apply_form checks every value first, then
 * rewrites only the keys whose stored state differs from the form.
 */
#include "smb_options.h"

#include <strings.h>

#include <cstring>

#include "line_value.h"

namespace smbadv {

namespace {

// A member pointer paired with its key, so one loop can serve every flag.
struct FlagRow {
    bool SmbForm::*field;
    const char *key;
};

// One field may drive several keys: wide links need both to take effect.
constexpr FlagRow kFlagRows[] = {
    {&SmbForm::enableVetofile, "enable veto files"},
    {&SmbForm::symlink, "follow symlinks"},
    {&SmbForm::widelink, "wide links"},
    {&SmbForm::widelink, "allow insecure widelinks"},
    {&SmbForm::msdfs, "msdfs root"},
    {&SmbForm::resetOnZeroVc, "reset on zero vc"},
};

struct ValueRow {
    std::optional<std::string> SmbForm::*field;
    const char *key;
};

constexpr ValueRow kValueRows[] = {
    {&SmbForm::loglevel, "log level"},
    {&SmbForm::vetofile, "veto files"},
};

constexpr const char *kVfsObjects = "vfs objects";
constexpr const char *kDirsort = "dirsort";

const char *value_of(const TLIBSZHASH *hash, const char *key) {
    return hash != nullptr ? TLIBCSzHashGetValue(hash, key) : nullptr;
}

// The match is case-sensitive, so a stored "Yes" counts as off here.
bool is_exactly_yes(const TLIBSZHASH *hash, const char *key) {
    const char *value = value_of(hash, key);
    return value != nullptr && std::strcmp(value, "yes") == 0;
}

// A null value deletes the key. The hash is passed by address because the SDK may move the block
// while it grows, and a negative result is taken as failure.
bool set_or_remove(PTLIBSZHASH *ppHash, const char *key, const char *value) {
    if (value == nullptr) {
        TLIBCSzHashRemoveKey(*ppHash, key);
        return true;
    }
    return TLIBCSzHashSetValue(ppHash, key, value) >= 0;
}

} // namespace

Json::Value options_to_json(const TLIBSZHASH *global) {
    Json::Value data(Json::objectValue);
    data["dirsort"] = false;
    data["symlink"] = false;
    data["widelink"] = false;
    data["loglevel"] = false;
    data["msdfs"] = false;
    data["enable_vetofile"] = false;
    data["vetofile"] = "";
    // An empty or absent section gets the defaults above, with no reset_on_zero_vc key at all.
    if (global == nullptr || global->nItems == 0) {
        return data;
    }
    const char *vfs = value_of(global, kVfsObjects);
    data["dirsort"] = vfs != nullptr && vfs[0] != '\0' && std::strstr(vfs, kDirsort) != nullptr;
    data["symlink"] = is_exactly_yes(global, "follow symlinks");
    data["widelink"] = is_exactly_yes(global, "wide links");
    const char *logLevel = value_of(global, "log level");
    // Any log level other than exactly "0" shows as true: "3" is true, and an absent key is false.
    data["loglevel"] = logLevel != nullptr && std::strcmp(logLevel, "0") != 0;
    data["msdfs"] = is_exactly_yes(global, "msdfs root");
    data["enable_vetofile"] = is_exactly_yes(global, "enable veto files");
    const char *reset = value_of(global, "reset on zero vc");
    // Unlike the other flags, this one matches "yes" in any case, and its key appears only when it
    // is on.
    if (reset != nullptr && strcasecmp(reset, "yes") == 0) {
        data["reset_on_zero_vc"] = true;
    }
    if (const char *veto = value_of(global, "veto files")) {
        data["vetofile"] = veto;
    }
    return data;
}

FormApply apply_form(PTLIBSZHASH *ppGlobal, const SmbForm &form) {
    for (const ValueRow &row : kValueRows) {
        const std::optional<std::string> &value = form.*row.field;
        // Every value is checked before the first change, so Refused leaves the hash untouched.
        if (value && !webhandlers::line_value_storable(*value)) {
            return FormApply::Refused;
        }
    }
    bool changed = false;
    for (const FlagRow &row : kFlagRows) {
        const bool on = form.*row.field;
        // For example, a flag that is on in the form and stored as "yes" is skipped, while a flag
        // that is off with "yes" stored has its key removed.
        if (on == is_exactly_yes(*ppGlobal, row.key)) {
            continue;
        }
        if (!set_or_remove(ppGlobal, row.key, on ? "yes" : nullptr)) {
            return FormApply::Failed;
        }
        changed = true;
    }
    for (const ValueRow &row : kValueRows) {
        const std::optional<std::string> &value = form.*row.field;
        const char *current = value_of(*ppGlobal, row.key);
        // The row is skipped when both sides are absent or both hold equal text. An empty
        // submitted string is stored, not removed.
        if ((!value && current == nullptr) || (value && current != nullptr && *value == current)) {
            continue;
        }
        if (!set_or_remove(ppGlobal, row.key, value ? value->c_str() : nullptr)) {
            return FormApply::Failed;
        }
        changed = true;
    }
    // Other modules listed in "vfs objects" are not kept: the page manages the whole key.
    if (value_of(*ppGlobal, kVfsObjects) != nullptr || form.dirsort) {
        // The key is rewritten whenever it exists or the form asks for dirsort: it then holds just
        // "dirsort" or is removed.
        if (!set_or_remove(ppGlobal, kVfsObjects, form.dirsort ? kDirsort : nullptr)) {
            return FormApply::Failed;
        }
        changed = true;
    }
    return changed ? FormApply::Changed : FormApply::Unchanged;
}

} // namespace smbadv
