/* Configuration of an ADT-family fan controller chip, read from the model's hardware
 * description (the "fan_config" element). */
#ifndef HWCTRL_FAN_ADT_H
#define HWCTRL_FAN_ADT_H

#include <libxml/tree.h>

#include "hwctrl/fan.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    DUAL_MODE_HIGH_INTERNAL = 0,
    DUAL_MODE_LOW_INTERNAL = 1,
    DUAL_MODE_LOW_STOP_INTERNAL = 2,
    DUAL_MODE_HIGH_EBOX = 3,
    DUAL_MODE_LOW_EBOX = 4,
    CPUFAN = 5,
} FAN_CONFIG_TYPE_T;

typedef enum { PWM_UNKNOWN = 0, PWM1 = 1, PWM2 = 2, PWM3 = 3 } ADT_PWM_TYPE;

typedef enum {
    PWM_SOURCE_UNKNOWN = 1,
    PWM_MANUAL = 2,
    PWM_SOURCE_ALLINPUT = 3,
    PWM_SOURCE_ALLPECI = 4,
    PWM_SOURCE_PECI0 = 5,
    PWM_SOURCE_PECI1 = 6,
    PWM_SOURCE_PECI2 = 7,
    PWM_SOURCE_PECI3 = 8,
    PWM_SOURCE_ALLSENSOR = 9,
    PWM_SOURCE_REMOTE2LOCAL = 10,
    PWM_SOURCE_REMOTE1 = 11,
    PWM_SOURCE_LOCAL = 12,
    PWM_SOURCE_REMOTE2 = 13,
} ADT_PWM_SOURCE_TYPE;

typedef enum {
    PECI0 = 0,
    PECI1 = 1,
    PECI2 = 2,
    PECI3 = 3,
    REMOTE1 = 4,
    LOCAL = 5,
    REMOTE2 = 6,
    ADT_INPUT_UNKNOWN = 7,
} ADT_INPUT_CONFIG_TYPE;

typedef struct _tag_ADT_TEMP_ALERT_ATTR_T {
    FAN_TABLE_TYPE_NAME_T name;
    int iWarningTemp;
    int iShutDownTemp;
    unsigned int uiThreshold;
    unsigned int uiPeriod;
} ADT_TEMP_ALERT_ATTR_T;

typedef struct _tag_ADT_TEMP_ALERT_T {
    ADT_TEMP_ALERT_ATTR_T attr;
    struct _tag_ADT_TEMP_ALERT_T *pNext;
} ADT_TEMP_ALERT_T;

typedef struct _tag_ADT_SENSOR_CONFIG_ATTR_T {
    ADT_INPUT_CONFIG_TYPE inputType;
    int iTempMin;
    int iTempTherm;
    int iTempRange;
    int iTempCritHyst;
} ADT_SENSOR_CONFIG_ATTR_T;

typedef struct _tag_ADT_SENSOR_CONFIG_T {
    ADT_SENSOR_CONFIG_ATTR_T attr;
    struct _tag_ADT_SENSOR_CONFIG_T *pNext;
} ADT_SENSOR_CONFIG_T;

typedef struct _tag_ADT_PWM_CONFIG_ATTR_T {
    ADT_PWM_TYPE pwmType;
    ADT_PWM_SOURCE_TYPE pwmControl;
    unsigned char pwmHighFreq;
    unsigned char pwmDutyLow;
    unsigned char pwmDutyHigh;
    unsigned char pwmMinBelowTmin;
} ADT_PWM_CONFIG_ATTR_T;

typedef struct _tag_ADT_PWM_CONFIG_T {
    ADT_PWM_CONFIG_ATTR_T attr;
    struct _tag_ADT_PWM_CONFIG_T *pNext;
} ADT_PWM_CONFIG_T;

typedef struct _tag_ADT_FAN_MAPPING_T {
    unsigned int adtFanOrder;
    ADT_PWM_TYPE adtFanPWMSource;
} ADT_FAN_MAPPING_T;

typedef struct _tag_ADT_FAN_CONFIG_T {
    FAN_CONFIG_TYPE_T type;
    char *szHWVersion; /* at most 31 characters */
    int iFanEnableFullSpeedTemp;
    int iFanDisableFullSpeedTemp;
    int iPECIOffset;
    int iSkipFanCheckTemp;
    ADT_TEMP_ALERT_T *pCritSysTemp;
    ADT_SENSOR_CONFIG_T *pADTSensorConfig;
    ADT_PWM_CONFIG_T *pADTPWMConfig;
    ADT_FAN_MAPPING_T *pADTIntFanMapping; /* TARNFanNumGet() records */
} ADT_FAN_CONFIG_T;

/* Reads a "fan_config" element into a zero-filled record: 0 or -1. What it allocates belongs
 * to the caller (TARNFanADTConfigFree), also after a failure. */
int TARNFanParsingAdjustADTModel(xmlNodePtr fan_config_node, ADT_FAN_CONFIG_T *pFanConfig);
/* Frees what the parser allocated and zero-fills the record. */
void TARNFanADTConfigFree(ADT_FAN_CONFIG_T *pFanConfig);
/* Sets `type` from its attribute text ("dual_mode_high_internal", ..., "cpufan", any case):
 * 0, or -1 for an unknown text (the type is left as it was). */
int TARNFanConfigTypeMatch(const char *szType, ADT_FAN_CONFIG_T *pFanConfig);
/* Number of fans of the model: "fan_num" of "/etc.defaults/tarninfo.conf"; -1 when missing. */
int TARNFanNumGet(void);

#ifdef __cplusplus
}
#endif

#endif
