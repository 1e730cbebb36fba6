/* Packing of the status daemon's requests and replies. */
#include <cstring>
#include <syslog.h>

#include "hwctrl/vexad_connector.h"
#include "tarnsdk/error.h"

// Both message structs must stay exactly 524 bytes, so the build fails if the header layout
// changes their size.
static_assert(sizeof(VEXAD_CONNECTOR_MSG_IN) == 524, "requests are 524 bytes");
static_assert(sizeof(VEXAD_CONNECTOR_MSG_OUT) == 524, "replies are 524 bytes");

extern "C" {

int TARNVexadCopy2MsgIn(int connectNum, VEXAD_CONNECTOR_MSG_IN *in, const void *data, int len,
                        bool needReply) {
    // The payload must be 1 to VEXAD_CONNECTOR_DATA_SIZE bytes; otherwise *in is left untouched
    // and a bad-parameter error is set.
    if (data == nullptr || in == nullptr || len < 1 || len > VEXAD_CONNECTOR_DATA_SIZE) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Clearing the whole struct first makes every byte past len, and every field not set below,
    // read as 0.
    std::memset(in, 0, sizeof(*in));
    in->iConnectNum = connectNum;
    in->iDataLen = len;
    std::memcpy(in->szData, data, static_cast<std::size_t>(len));
    in->blNeedOutput = needReply ? 1 : 0;
    return 0;
}

int TARNVexadCopy2MsgOut(int connectNum, VEXAD_CONNECTOR_MSG_OUT *out, const void *data, int len) {
    if (data == nullptr || out == nullptr || len < 1) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (len > VEXAD_CONNECTOR_DATA_SIZE) {
        syslog(LOG_ERR, "%s:%d SrcDataLen over the buffer for TARNVexadDataCopy()", __FILE_NAME__,
               __LINE__);
        // An oversize reply is not cleared: only iConnectReturn is set to -1, and the rest of *out
        // keeps its old contents.
        out->iConnectReturn = -1;
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
        return -1;
    }
    std::memset(out, 0, sizeof(*out));
    out->iConnectNum = connectNum;
    out->iDataLen = len;
    std::memcpy(out->szData, data, static_cast<std::size_t>(len));
    // TARNVexadStatusGet treats any iConnectReturn other than 0 as a server error.
    out->iConnectReturn = 0;
    return 0;
}

} // extern "C"
