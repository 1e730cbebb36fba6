/* Typed queries of the status daemon's shared status record. */
#include <cstring>
#include <syslog.h>

#include "hwctrl/vexad_connector.h"
#include "tarnsdk/error.h"

namespace {

/* The disks-in-hibernation flag of the status record. */
constexpr int kHibernationByte = 34;
// The flag is bit 2 (mask 0x04) of payload byte 34.
constexpr unsigned char kHibernationBit = 1u << 2;

} // namespace

extern "C" int TARNVexadStatusGet(VEXAD_STATUS_TYPE type, int *status) {
    if (status == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The request carries no payload, only the connect number and the reply flag; zeroing the
    // struct keeps iDataLen at 0.
    VEXAD_CONNECTOR_MSG_IN in;
    std::memset(&in, 0, sizeof(in));
    in.iConnectNum = VEXAD_CONNECT_STATUS_GET;
    in.blNeedOutput = 1;
    VEXAD_CONNECTOR_MSG_OUT out;
    std::memset(&out, 0, sizeof(out));
    if (TARNVexadConnectorClient(&in, &out) != 0) {
        syslog(LOG_ERR, "%s:%d Fail to TARNVexadConnectorClient() for vexad conncetor client",
               __FILE_NAME__, __LINE__);
        return -1;
    }
    if (out.iConnectReturn != 0) {
        syslog(LOG_ERR, "%s:%d vexad connector server return error.", __FILE_NAME__, __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_SYSTEM);
        return -1;
    }
    // The type is checked only after the round trip, so an unsupported type still costs one daemon
    // query before it fails.
    if (type != TYPE_DISK_HIBERNATION) {
        syslog(LOG_ERR, "%s:%d Doesn't have type=%d for TARNVexadStatusGet()", __FILE_NAME__,
               __LINE__, type);
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Byte 34 must lie inside the reply, so at least 35 bytes are needed: an iDataLen of 34 fails
    // and 35 passes; a length above the buffer is refused too.
    if (out.iDataLen <= kHibernationByte || out.iDataLen > VEXAD_CONNECTOR_DATA_SIZE) {
        syslog(LOG_ERR, "%s:%d vexad status record of %d bytes has no hibernation flag",
               __FILE_NAME__, __LINE__, out.iDataLen);
        TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
        return -1;
    }
    // For example, byte 34 = 0x05 has bit 2 set and gives DISK_IN_HIBERNATION, while 0x03 gives
    // DISK_NOT_IN_HIBERNATION.
    bool sleeping = (static_cast<unsigned char>(out.szData[kHibernationByte]) & kHibernationBit);
    *status = sleeping ? DISK_IN_HIBERNATION : DISK_NOT_IN_HIBERNATION;
    return 0;
}
