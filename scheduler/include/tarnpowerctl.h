/* The appliance's power controller as this system reaches it: the list of power-on times goes
 * to the BIOS driver device in one device control request, in the controller's time base
 * (UTC); then one command byte on the controller's serial line tells it to take the list ("s")
 * or to clear its schedule ("r"). */
#ifndef TARNPOWERCTL_H
#define TARNPOWERCTL_H

#include <stdint.h>
#include <sys/ioctl.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_BIOS_DEVICE "/dev/tarn_bios"
#define TARN_POWER_SERIAL "/dev/ttyS1"
#define TARN_POWERON_MAX 100

typedef struct {
    uint8_t weekdays; /* bit 0 Sunday ... bit 6 Saturday, in UTC */
    uint8_t hour;     /* UTC */
    uint8_t minute;
    uint8_t reserved;
} TARN_POWERON_TIME;

typedef struct {
    uint32_t count;        /* entries used */
    uint32_t energySaving; /* 1 when no LAN port wakes the appliance (Wake-on-LAN off) */
    TARN_POWERON_TIME times[TARN_POWERON_MAX];
} TARN_POWERON_LIST;

#ifdef __cplusplus
static_assert(sizeof(TARN_POWERON_TIME) == 4, "one power-on time is 4 bytes");
static_assert(sizeof(TARN_POWERON_LIST) == 408, "the request carries 100 times");
#endif

#define TARN_BIOS_SET_POWERON _IOW('T', 0x41, TARN_POWERON_LIST)

typedef struct {
    int weekdays; /* local time */
    int hour;
    int minute;
} TARN_AUTO_POWERON;

/* Hands the enabled power-on times (local time) to the controller: 0 or -1. */
int TARNAutoPowerOnSet(const TARN_AUTO_POWERON *pTimes, int count);

#ifdef __cplusplus
}
#endif

#endif
