/*
 * Writes the update log at SZF_UPDATE_LOG. UPDTLogTrim resets the file through the error-log
 * library once it grows past kUpdateLogMaxBytes. UPDTLog puts a local time stamp and a tab in
 * front of each message and hands the line to the same library.
 */
#include "update_log.h"

#include <ctime>
#include <string>
#include <sys/stat.h>

#include "tarnsdk/error.h"

namespace {

constexpr off_t kUpdateLogMaxBytes = 10000;

std::string local_time_text() {
    time_t now = time(nullptr);
    struct tm local {};
    char text[32];
    if (localtime_r(&now, &local) == nullptr ||
        strftime(text, sizeof(text), "%Y/%m/%d %H:%M:%S", &local) == 0) {
        // A failed time lookup or formatting gives an empty stamp, so the entry then begins with
        // the tab.
        return {};
    }
    return text;
}

} // namespace

extern "C" void UPDTLogTrim(void) {
    struct stat st {};
    if (stat(SZF_UPDATE_LOG, &st) == 0 && st.st_size > kUpdateLogMaxBytes) {
        TLIBCErrorLogReset(SZF_UPDATE_LOG);
    }
}

extern "C" void UPDTLog(const char *szMessage) {
    if (szMessage == nullptr) {
        return;
    }
    std::string entry = local_time_text() + "\t" + szMessage;
    TLIBCErrorLogSet(SZF_UPDATE_LOG, entry.c_str());
}
