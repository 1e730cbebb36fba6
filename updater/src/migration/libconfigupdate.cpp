// The migration driver: which steps of a table run for one old release at one boot event.
#include "libconfigupdate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"

namespace {

constexpr int kVersionValueSize = 64;

struct EventName {
    const char *szName;
    CONFIG_UPDATE_EVENT event;
};

// Compared in this order, byte for byte.
constexpr EventName kEventNames[] = {
    {"before_service_start", CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {"before_network_start", CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START},
    {"before_space_assemble", CONFIG_UPDATE_EVENT_BEFORE_SPACE_ASSEMBLE},
    {"before_vexad_start", CONFIG_UPDATE_EVENT_BEFORE_VEXAD_START},
    {"all", CONFIG_UPDATE_EVENT_ALL},
};

bool event_from_name(const char *szEvent, CONFIG_UPDATE_EVENT *pEvent) {
    for (const EventName &entry : kEventNames) {
        if (std::strcmp(szEvent, entry.szName) == 0) {
            *pEvent = entry.event;
            return true;
        }
    }
    return false;
}

/* Leading blanks and a sign are allowed and the number ends at the first non-digit; no digits
 * give 0. Values beyond 32 bits are held at the nearest limit rather than wrapped. */
int32_t decimal_value(const char *szText) {
    long long value = std::strtoll(szText, nullptr, 10);
    return static_cast<int32_t>(
        std::clamp<long long>(value, INT32_MIN, static_cast<long long>(INT32_MAX)));
}

bool step_is_due(const CONFIG_UPDATE_STEP &step, CONFIG_UPDATE_EVENT event) {
    return event == CONFIG_UPDATE_EVENT_ALL || event == step.event;
}

} // namespace

extern "C" int ConfigUpdatePrepare(const char *szVersionFile, const char *szEvent,
                                   CONFIG_UPDATE_INFO *pInfo) {
    if (szVersionFile == nullptr || szEvent == nullptr || pInfo == nullptr) {
        TLIBC_LOG_ERR("bad parameters");
        return -1;
    }
    CONFIG_UPDATE_EVENT event = 0;
    if (!event_from_name(szEvent, &event)) {
        TLIBC_LOG_ERR("bad parameters: %s", szEvent);
        return -1;
    }
    char szValue[kVersionValueSize] = "";
    if (TLIBCFileGetKeyValue(szVersionFile, "buildnumber", szValue, sizeof(szValue), 0) <= 0) {
        TLIBC_LOG_ERR("failed to get buildnumber from %s", szVersionFile);
        return -1;
    }
    int32_t buildNumber = decimal_value(szValue);
    if (buildNumber == 0) {
        TLIBC_LOG_ERR("bad original version number: %s, event: %s", szValue, szEvent);
        return -1;
    }
    int32_t smallFixNumber = -1;
    if (TLIBCFileGetKeyValue(szVersionFile, "smallfixnumber", szValue, sizeof(szValue), 0) > 0) {
        smallFixNumber = decimal_value(szValue);
    }
    pInfo->buildNumber = buildNumber;
    pInfo->smallFixNumber = smallFixNumber;
    pInfo->event = event;
    TLIBC_LOG_ERR("Original info before upgrade, hxmversion: %d, smallfixnumber: %d, event: %s",
                  buildNumber, smallFixNumber, szEvent);
    return 0;
}

extern "C" int ConfigUpdateRun(int32_t buildNumber, CONFIG_UPDATE_EVENT event,
                               const CONFIG_UPDATE_STEP *pSteps) {
    if (pSteps == nullptr) {
        TLIBC_LOG_ERR("bad parameters");
        return -1;
    }
    // Build numbers compare as unsigned: a negative number read from the file is above every
    // step's number, so it runs no versioned step.
    const uint32_t previousBuild = static_cast<uint32_t>(buildNumber);
    bool failed = false;
    for (const CONFIG_UPDATE_STEP *pStep = pSteps; pStep->pfnHandler != nullptr; ++pStep) {
        if (pStep->buildNumber == 0) {
            if (step_is_due(*pStep, event) && pStep->pfnHandler() < 0) {
                TLIBC_LOG_ERR("failed to update config for version: %d", buildNumber);
                failed = true;
            }
            continue;
        }
        if (pStep->buildNumber < previousBuild || !step_is_due(*pStep, event)) {
            continue;
        }
        const int stepBuild = static_cast<int>(pStep->buildNumber);
        TLIBC_LOG_ERR("update config for version: %d", stepBuild);
        if (pStep->pfnHandler() < 0) {
            TLIBC_LOG_ERR("failed to exec %d", stepBuild);
            failed = true;
        }
    }
    return failed ? -1 : 0;
}
