// A task record as a section of the task file, and back.
#include <cstring>
#include <syslog.h>

#include "base64.h"
#include "tarnsched.h"
#include "tarnsdk/error.h"
#include "task_properties.h"

extern "C" {

// Both the pointer and the hash it points to must already exist. The hash is reused here, not
// created.
int TARNSchedTaskToHash(PTLIBSZHASH *ppHash, const TARN_SCHED_TASK *pTask) {
    if (ppHash == nullptr || *ppHash == nullptr || pTask == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The hash is reset first so keys from an earlier record cannot survive into this one. If a
    // later set fails, the hash holds only the keys written so far.
    TLIBCSzHashReset(*ppHash);
    for (const tarnsched::TaskProperty &property : tarnsched::task_properties()) {
        if (!property.stored) {
            continue;
        }
        std::string value = tarnsched::property_text(*pTask, property);
        // The command is the only text that task_values_valid lets span lines. It is stored
        // base64-encoded and decoded again in TARNSchedTaskFromHash.
        if (std::strcmp(property.key, "cmd") == 0) {
            value = tarnsched::base64_encode(value);
        }
        if (TLIBCSzHashSetValue(ppHash, property.key, value.c_str()) < 0) {
            syslog(LOG_ERR, "%s:%d Set hash value failed. key:[%s], val:[%s]. " TLIBC_ERR_POS_FMT,
                   __FILE_NAME__, __LINE__, property.key, value.c_str(), TLIBC_ERR_POS_ARGS);
            return -1;
        }
    }
    return 0;
}

int TARNSchedTaskFromHash(const TLIBSZHASH *pHash, PTARN_SCHED_TASK pTask) {
    if (pHash == nullptr || pTask == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Fields are written into the caller's record one by one, so a failure partway leaves it
    // partly updated. Properties that are not stored, such as backend, keep whatever the record
    // already held.
    TARN_SCHED_TASK &loaded = *pTask;
    for (const tarnsched::TaskProperty &property : tarnsched::task_properties()) {
        if (!property.stored) {
            continue;
        }
        const char *value = TLIBCSzHashGetValue(pHash, property.key);
        // A missing optional key takes the table default; for example, no "week" gives "1111111".
        // A missing required key fails with TLIBC_ERR_NOT_FOUND.
        if (value == nullptr) {
            if (property.required) {
                TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
                syslog(LOG_ERR, "%s:%d Get hash value failed. key:[%s]. " TLIBC_ERR_POS_FMT,
                       __FILE_NAME__, __LINE__, property.key, TLIBC_ERR_POS_ARGS);
                return -1;
            }
            value = property.defaultText;
        }
        if (std::strcmp(property.key, "cmd") == 0) {
            const std::optional<std::string> command = tarnsched::base64_decode(value);
            // The decoded command must fit together with its terminator, so its size must be below
            // the buffer size. It must also contain no NUL byte, which would cut it short when
            // read as a C string.
            if (!command || command->size() >= sizeof(loaded.szCmd) ||
                command->find('\0') != std::string::npos) {
                TLIBC_ERR_SET(TLIBC_ERR_CONVERSION);
                syslog(LOG_ERR, "%s:%d Base64 decoding failed. [%s] " TLIBC_ERR_POS_FMT,
                       __FILE_NAME__, __LINE__, value, TLIBC_ERR_POS_ARGS);
                return -1;
            }
            // Copying size + 1 bytes also copies the terminator.
            std::memcpy(loaded.szCmd, command->c_str(), command->size() + 1);
        } else if (std::strcmp(property.key, "week") == 0 &&
                   std::strlen(value) != sizeof(loaded.szWeek) - 1) {
            // A longer week would be cut to seven days that were never meant.
            TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
            syslog(LOG_ERR, "%s:%d Bad week of task. [%s]", __FILE_NAME__, __LINE__, value);
            return -1;
        } else if (!tarnsched::property_assign(loaded, property, value)) {
            return -1;
        }
    }
    // The range, enum, week-length and single-line checks run only after every field is loaded, so
    // they see the complete record.
    return tarnsched::task_values_valid(loaded) ? 0 : -1;
}

} // extern "C"
