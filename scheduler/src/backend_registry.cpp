// The backend registry: filled once per process, tarnschedule first, then tarnautopower.
#include <array>
#include <syslog.h>

#include "sched_backend.h"
#include "tarnsdk/error.h"

namespace tarnsched {
namespace {

struct Registered {
    const char *name;
    bool (*init)(TARN_SCHED_BACKEND &backend, const char *szName);
};

constexpr std::array<Registered, 2> kBuiltIn = {{
    {"tarnschedule", backend_tarnschedule_init},
    {"tarnautopower", backend_tarnautopower_init},
}};

// Slots are filled in kBuiltIn order, so index 0 is tarnschedule and index 1 tarnautopower; only
// the first gBackendCount slots hold backends.
std::array<TARN_SCHED_BACKEND, kMaxBackends> gBackends{};
int gBackendCount = 0;

} // namespace

const TARN_SCHED_BACKEND *backend_at(int index) {
    return index >= 0 && index < gBackendCount ? &gBackends[index] : nullptr;
}

const TARN_SCHED_BACKEND *backend_by_id(int id) {
    for (int i = 0; i < gBackendCount; ++i) {
        if (gBackends[i].id == id) {
            return &gBackends[i];
        }
    }
    return nullptr;
}

} // namespace tarnsched

extern "C" int TARNSchedBackendInit(void) {
    using namespace tarnsched;
    // A count above zero means an earlier call succeeded, so later calls return 0 without
    // initialising again.
    if (gBackendCount > 0) {
        return 0;
    }
    for (const Registered &entry : kBuiltIn) {
        if (gBackendCount >= kMaxBackends) {
            syslog(LOG_ERR, "%s:%d Too many backends", __FILE_NAME__, __LINE__);
            break;
        }
        // Each initialiser fills the next free slot and is handed the name it must match.
        if (!entry.init(gBackends[gBackendCount], entry.name)) {
            syslog(LOG_ERR, "%s:%d Backend init failed on backends %s.", __FILE_NAME__, __LINE__,
                   entry.name);
            // One failure clears every slot and the count, so no partial registry stays and the
            // next call starts again from the first backend.
            gBackends = {};
            gBackendCount = 0;
            TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
            return -1;
        }
        ++gBackendCount;
    }
    return 0;
}
