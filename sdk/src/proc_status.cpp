// TLIBCProcGetByPid: one process's ids, name and state from "/proc/<pid>/status".
#include <cstdio>
#include <cstring>
#include <memory>

#include "arg_check.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"
#include "tarnsdk/szlist.h"

namespace {

constexpr int kStatusListSize = 2048;

struct SzListFree {
    void operator()(TLIBSZLIST *list) const { TLIBCSzListFree(list); }
};
using SzListOwner = std::unique_ptr<TLIBSZLIST, SzListFree>;

/* The status line of a field. Looked up by its name rather than its position: kernels differ
 * in the lines they put before it. */
const char *status_line(const TLIBSZLIST *lines, const char *szField) {
    size_t length = strlen(szField);
    for (uint32_t i = 0; i < lines->nItem; ++i) {
        const char *line = TLIBCSzListGet(lines, static_cast<int>(i));
        if (line != nullptr && strncmp(line, szField, length) == 0 && line[length] == ':') {
            return line;
        }
    }
    return nullptr;
}

/* Parses the field's line with the format: true when every value was read. */
template <typename... Out>
bool parse_field(const TLIBSZLIST *lines, const char *szField, const char *szFormat, Out *...out) {
    const char *line = status_line(lines, szField);
    return line != nullptr && sscanf(line, szFormat, out...) == static_cast<int>(sizeof...(out));
}

/* A field line that is missing or does not parse. */
int field_failed(const char *szField, const char *szPath) {
    TLIBC_ERR_SET(TLIBC_ERR_SYSTEM);
    TLIBC_LOG_ERR("Fail to parse %s from %s" TLIBC_ERR_POS_FMT, szField, szPath,
                  TLIBC_ERR_POS_ARGS);
    return -1;
}

} // namespace

extern "C" int TLIBCProcGetByPid(PTLIBPROCINFO pInfo) {
    if (TLIBC_ARG_INVALID(((void *)0) != pInfo, pInfo) ||
        TLIBC_ARG_INVALID(0 < pInfo->pid, pInfo->pid)) {
        return -1;
    }
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/status", pInfo->pid);
    SzListOwner lines(TLIBCSzListAlloc(kStatusListSize));
    if (!lines) {
        return -1;
    }
    PTLIBSZLIST raw = lines.release();
    int read = TLIBCFileReadLines(path, &raw);
    lines.reset(raw);
    if (read < 0) {
        return -1;
    }

    char name[sizeof(pInfo->szName)] = {};
    char state = 0;
    int ppid = 0;
    int uid = 0;
    int euid = 0;
    int gid = 0;
    int egid = 0;
    if (!parse_field(lines.get(), "Name", "Name:\t%15s", name)) {
        return field_failed("Name", path);
    }
    if (!parse_field(lines.get(), "State", "State:\t%c", &state)) {
        return field_failed("State", path);
    }
    if (!parse_field(lines.get(), "PPid", "PPid:\t%d", &ppid)) {
        return field_failed("PPid", path);
    }
    if (!parse_field(lines.get(), "Uid", "Uid:\t%d\t%d\t%*d\t%*d", &uid, &euid)) {
        return field_failed("Uid", path);
    }
    if (!parse_field(lines.get(), "Gid", "Gid:\t%d\t%d\t%*d\t%*d", &gid, &egid)) {
        return field_failed("Gid", path);
    }

    memcpy(pInfo->szName, name, sizeof(name));
    pInfo->state = state;
    pInfo->ppid = ppid;
    pInfo->uid = uid;
    pInfo->gid = gid;
    pInfo->euid = euid;
    pInfo->egid = egid;
    return 0;
}
