// TLIBVolumePathNumParse: the number and kind of the volume that holds a path.
#include <climits>
#include <cstdlib>
#include <string_view>
#include <syslog.h>

#include "arg_check.h"
#include "tarnsdk/volume.h"
#include "volume_path_cursor.h"

namespace {

struct VolumePrefix {
    std::string_view text;
    int type;
    bool numberRequired; // internal and expansion volumes: digits, then the end or "/"
};

// "/volume" last: it starts every other prefix.
constexpr VolumePrefix kPrefixes[] = {
    {"/volumeX", TLIB_VOLUME_TYPE_EXPANSION, true},
    {"/volumeUSB", TLIB_VOLUME_TYPE_USB, false},
    {"/volumeSATA", TLIB_VOLUME_TYPE_SATA, false},
    {"/volume", TLIB_VOLUME_TYPE_INTERNAL, true},
};

/* atoi() without its undefined overflow: the leading number of the text, 0 when none. */
int leading_number(const char *szText) {
    long value = strtol(szText, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

} // namespace

extern "C" int TLIBVolumePathNumParse(const char *szPath, PTLIBVOLUME_NUM pNum) {
    if (TLIBC_ARG_INVALID(((void *)0) != szPath, szPath) ||
        TLIBC_ARG_INVALID(((void *)0) != pNum, pNum)) {
        return -1;
    }
    const std::string_view path(szPath);
    for (const VolumePrefix &prefix : kPrefixes) {
        if (!path.starts_with(prefix.text)) {
            continue;
        }
        const char *szRest = szPath + prefix.text.size();
        if (!prefix.numberRequired) {
            pNum->num = leading_number(szRest);
            pNum->type = prefix.type;
            return 1;
        }
        tarnsdk::VolumePathCursor cursor(szRest);
        int number = 0;
        if (cursor.number(number) && cursor.component_end()) {
            pNum->num = number;
            pNum->type = prefix.type;
            return 1;
        }
        break;
    }
    syslog(LOG_DEBUG, "%s:%d NOT supported volume path: %s", __FILE_NAME__, __LINE__, szPath);
    return 0;
}
