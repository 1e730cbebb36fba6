/* Client of the hardware status daemon "vexad": fixed-size requests and replies over local
 * datagram sockets, one exchange at a time across all processes. */
#ifndef HWCTRL_VEXAD_CONNECTOR_H
#define HWCTRL_VEXAD_CONNECTOR_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VEXAD_CONNECTOR_SERVER_PATH "/tmp/vexad_connector.sock_server"
#define VEXAD_CONNECTOR_CLIENT_PATH "/tmp/vexad_connector.sock_client"
#define VEXAD_CONNECTOR_LOCK_PATH "/tmp/lock/lock_vexad_connector"
#define VEXAD_CONNECTOR_DATA_SIZE 512
/* Request number of the daemon's shared status record. */
#define VEXAD_CONNECT_STATUS_GET 3

/* 524 bytes, native 32-bit little-endian layout. */
typedef struct _tag_VEXAD_CONNECTOR_MSG_IN {
    int32_t iConnectNum;
    uint8_t blNeedOutput; /* 1 when a reply is expected */
    uint8_t reserved[3];
    int32_t iDataLen;
    char szData[VEXAD_CONNECTOR_DATA_SIZE];
} VEXAD_CONNECTOR_MSG_IN;

typedef struct _tag_VEXAD_CONNECTOR_MSG_OUT {
    int32_t iConnectNum;
    int32_t iConnectReturn; /* 0 success */
    int32_t iDataLen;
    char szData[VEXAD_CONNECTOR_DATA_SIZE];
} VEXAD_CONNECTOR_MSG_OUT;

typedef enum { TYPE_UNKNOWN = 0, TYPE_DISK_HIBERNATION = 1 } VEXAD_STATUS_TYPE;

enum { DISK_UNKNOWN = 0, DISK_NOT_IN_HIBERNATION = 1, DISK_IN_HIBERNATION = 2 };

/* Sends a request and, when it asks for one, waits for the daemon's reply: 0 or -1. */
int TARNVexadConnectorClient(VEXAD_CONNECTOR_MSG_IN *in, VEXAD_CONNECTOR_MSG_OUT *out);
/* Asks the daemon for one status: 0 or -1. */
int TARNVexadStatusGet(VEXAD_STATUS_TYPE type, int *status);
/* Packs a request of 1..512 data bytes: 0 or -1. */
int TARNVexadCopy2MsgIn(int connectNum, VEXAD_CONNECTOR_MSG_IN *in, const void *data, int len,
                        bool needReply);
/* Packs a reply (daemon side): 0 or -1. */
int TARNVexadCopy2MsgOut(int connectNum, VEXAD_CONNECTOR_MSG_OUT *out, const void *data, int len);

#ifdef __cplusplus
}
#endif

#endif
