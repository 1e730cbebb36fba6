// Fuzzes the package's VERSION file reader and the version gate: the input is the whole file.
// Checks: a read that succeeds gives a terminated model identifier of at most its limit, a
// version number that follows from major and minor, and a valid release; a failed read answers
// one of the package's result codes; the gate then answers 0 or one of its codes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_scratch.h"
#include "run_settings.h"
#include "version_check.h"

namespace {

bool is_gate_code(int code) {
    return code == UPDT_ERR_MAJOR_TOO_OLD || code == UPDT_ERR_TOO_OLD ||
           code == UPDT_ERR_BUILD_NUMBER;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const FuzzScratch scratch;
    scratch.write("VERSION", data, size);

    UPDTPatchVersion patch;
    memset(&patch, 0x5A, sizeof(patch));
    int code = 0;
    if (UPDTGetPatchVersion(scratch.dir().c_str(), &patch, &code) != 0) {
        if (code != UPDT_ERR_PATCH_VERSION && code != UPDT_ERR_PATCH_MODEL) {
            abort();
        }
        return 0;
    }
    if (code != 0 || memchr(patch.unique, '\0', sizeof(patch.unique)) == nullptr ||
        strlen(patch.unique) > UPDT_UNIQUE_MAX || patch.buildnumber == 0 || patch.version < 100) {
        abort();
    }
    int64_t expected = int64_t{patch.major} * 100 + patch.minor % 100;
    if (expected >= INT32_MIN && expected <= INT32_MAX && patch.version != expected) {
        abort();
    }

    UPDTSysVersion sys{};
    strcpy(sys.unique, "tarnfuzz");
    sys.major = 6;
    sys.minor = 2;
    sys.version = 602;
    sys.buildnumber = 25556;
    for (int networkInstall = 0; networkInstall < 2; ++networkInstall) {
        int gateCode = 0;
        if (UPDTCheckVersion(&sys, &patch, networkInstall, 0, &gateCode) != 0 &&
            !is_gate_code(gateCode)) {
            abort();
        }
    }
    int modelCode = 0;
    if (UPDTCheckModel(&sys, &patch, &modelCode) != 0 && modelCode != UPDT_ERR_MODEL_MISMATCH) {
        abort();
    }
    return 0;
}
