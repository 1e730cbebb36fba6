#include "update_message.h"

#include "tarnsdk/file.h"

extern "C" int UPDTSetExtraMessage(const char *szMessage) {
    return TLIBCFileSetKeyValue(SZF_UPDATE_MESSAGE, SZK_EXTRA_MSG, szMessage, "%s=\"%s\"\n");
}
