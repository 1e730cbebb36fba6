// The message file lives in "/tmp". Before the settings writer reads and replaces it, the name
// must hold a regular file of ours (one is created exclusively when it is missing): a link, a
// FIFO or another user's file planted there loses the message instead of being read, followed
// or waited on. Nobody else can swap our file in the sticky folder.
#include "update_message.h"

#include <fcntl.h>

#include "own_file.h"
#include "tarnsdk/file.h"

extern "C" int UPDTSetExtraMessage(const char *szMessage) {
    if (!updt::open_own_file(AT_FDCWD, SZF_UPDATE_MESSAGE)) {
        return -1;
    }
    return TLIBCFileSetKeyValue(SZF_UPDATE_MESSAGE, SZK_EXTRA_MSG, szMessage, "%s=\"%s\"\n");
}
