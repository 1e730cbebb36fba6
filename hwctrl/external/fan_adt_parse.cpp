/* Reads the "fan_config" element of the hardware description into the ADT records. */
#include "hwctrl/fan_adt.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <syslog.h>

#include "adt_xml_values.h"
#include "tarnsdk/error.h"

namespace {

using hwctrl::attribute_number;
using hwctrl::element_named;
using hwctrl::for_each_attribute;
using hwctrl::value_of_name;

// Size of the hardware version buffer. At most 31 bytes of text are copied into it, so the last
// byte, zeroed by calloc, always stays a terminator.
constexpr std::size_t kHWVersionSize = 32;

// These name-to-enum tables are read through value_of_name. A name that is not in a table gives
// the fallback passed with it (for example FAN_TABLE_TYPE_UNKNOW) and does not fail the parse.
const std::pair<std::string_view, FAN_TABLE_TYPE_NAME_T> kAlertNames[] = {
    {"disk", FAN_TABLE_DISKTMP}, {"cpu", FAN_TABLE_CPUTMP}};
const std::pair<std::string_view, ADT_INPUT_CONFIG_TYPE> kSensorNames[] = {
    {"peci0", PECI0},     {"peci1", PECI1}, {"peci2", PECI2},    {"peci3", PECI3},
    {"remote1", REMOTE1}, {"local", LOCAL}, {"remote2", REMOTE2}};
const std::pair<std::string_view, ADT_PWM_TYPE> kPwmNames[] = {
    {"pwm1", PWM1}, {"pwm2", PWM2}, {"pwm3", PWM3}};
const std::pair<std::string_view, ADT_PWM_SOURCE_TYPE> kPwmSources[] = {
    {"allinput", PWM_SOURCE_ALLINPUT},   {"allpeci", PWM_SOURCE_ALLPECI},
    {"peci0", PWM_SOURCE_PECI0},         {"peci1", PWM_SOURCE_PECI1},
    {"peci2", PWM_SOURCE_PECI2},         {"peci3", PWM_SOURCE_PECI3},
    {"allsensor", PWM_SOURCE_ALLSENSOR}, {"remote2local", PWM_SOURCE_REMOTE2LOCAL},
    {"remote1", PWM_SOURCE_REMOTE1},     {"local", PWM_SOURCE_LOCAL},
    {"remote2", PWM_SOURCE_REMOTE2}};
const std::pair<std::string_view, FAN_CONFIG_TYPE_T> kConfigTypes[] = {
    {"dual_mode_high_internal", DUAL_MODE_HIGH_INTERNAL},
    {"dual_mode_low_internal", DUAL_MODE_LOW_INTERNAL},
    {"dual_mode_low_stop_internal", DUAL_MODE_LOW_STOP_INTERNAL},
    {"dual_mode_high_ebox", DUAL_MODE_HIGH_EBOX},
    {"dual_mode_low_ebox", DUAL_MODE_LOW_EBOX},
    {"cpufan", CPUFAN}};

// Attribute names match without regard to case, so "Full_Speed" matches "full_speed".
bool is_name(const char *attribute, const char *name) {
    return strcasecmp(attribute, name) == 0;
}

/* Reads a number into `target`; a value that is not one fails the whole description. */
template <typename T>
bool read_number(const char *attribute, const char *text, long min, long max, T &target) {
    // An empty result, meaning the text is not a number within [min, max], is treated as a bad
    // value.
    std::optional<long> value = attribute_number(text, min, max);
    if (!value) {
        syslog(LOG_ERR, "%s:%d ADT attribute %s has a bad value [%s]", __FILE_NAME__, __LINE__,
               attribute, text);
        TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
        return false;
    }
    // Each caller passes the limits of its own target type, so the cast cannot change an accepted
    // value.
    target = static_cast<T>(*value);
    return true;
}

bool read_int(const char *attribute, const char *text, int &target) {
    return read_number(attribute, text, INT_MIN, INT_MAX, target);
}
bool read_unsigned(const char *attribute, const char *text, unsigned int &target) {
    return read_number(attribute, text, 0, UINT_MAX, target);
}
bool read_byte(const char *attribute, const char *text, unsigned char &target) {
    return read_number(attribute, text, 0, UCHAR_MAX, target);
}

// Reads one attribute of fan_config. Unknown names are ignored and return true. Only a bad number
// or an unknown type returns false and stops the parse.
bool read_fan_config_attribute(const char *name, const char *text, ADT_FAN_CONFIG_T &config) {
    if (is_name(name, "hw_version")) {
        // Frees any earlier copy, so a repeated hw_version attribute replaces the first one
        // instead of leaking it.
        std::free(config.szHWVersion);
        config.szHWVersion = static_cast<char *>(std::calloc(kHWVersionSize, 1));
        if (config.szHWVersion == nullptr) {
            syslog(LOG_ERR, "%s:%d calloc fan_config szHWVersion attribute error", __FILE_NAME__,
                   __LINE__);
            // A failed allocation is logged but does not stop the parse. szHWVersion is left null.
            return true;
        }
        std::strncpy(config.szHWVersion, text, kHWVersionSize - 1);
        return true;
    }
    if (is_name(name, "type")) {
        if (TARNFanConfigTypeMatch(text, &config) != 0) {
            syslog(LOG_ERR, "%s:%d ADT attribute %s has a bad value [%s]", __FILE_NAME__, __LINE__,
                   name, text);
            TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
            return false;
        }
        return true;
    }
    if (is_name(name, "full_speed")) {
        return read_int(name, text, config.iFanEnableFullSpeedTemp);
    }
    if (is_name(name, "full_speed_hyst")) {
        int hyst = 0;
        if (!read_int(name, text, hyst)) {
            return false;
        }
        // The hysteresis is stored as an absolute disable temperature, so full_speed must come
        // before full_speed_hyst. With full_speed=60 and full_speed_hyst=5 this gives 55. In the
        // other order it subtracts from whatever value iFanEnableFullSpeedTemp held before.
        config.iFanDisableFullSpeedTemp = config.iFanEnableFullSpeedTemp - hyst;
        return true;
    }
    if (is_name(name, "peci_offset")) {
        return read_int(name, text, config.iPECIOffset);
    }
    if (is_name(name, "skip_check_temp")) {
        return read_int(name, text, config.iSkipFanCheckTemp);
    }
    return true;
}

bool read_alert_attribute(const char *name, const char *text, ADT_TEMP_ALERT_ATTR_T &alert) {
    if (is_name(name, "name")) {
        alert.name = value_of_name(text, kAlertNames, FAN_TABLE_TYPE_UNKNOW);
    } else if (is_name(name, "alert_temp")) {
        return read_int(name, text, alert.iWarningTemp);
    } else if (is_name(name, "shutdown_temp")) {
        return read_int(name, text, alert.iShutDownTemp);
    } else if (is_name(name, "threshold")) {
        return read_unsigned(name, text, alert.uiThreshold);
    } else if (is_name(name, "period")) {
        return read_unsigned(name, text, alert.uiPeriod);
    }
    return true;
}

bool read_sensor_attribute(const char *name, const char *text, ADT_SENSOR_CONFIG_ATTR_T &sensor) {
    if (is_name(name, "name")) {
        sensor.inputType = value_of_name(text, kSensorNames, ADT_INPUT_UNKNOWN);
    } else if (is_name(name, "min")) {
        return read_int(name, text, sensor.iTempMin);
    } else if (is_name(name, "therm")) {
        return read_int(name, text, sensor.iTempTherm);
    } else if (is_name(name, "range")) {
        return read_int(name, text, sensor.iTempRange);
    } else if (is_name(name, "crit_hyst")) {
        int hyst = 0;
        if (!read_int(name, text, hyst)) {
            return false;
        }
        // As with full_speed_hyst, the value depends on attribute order: therm must be read first.
        // With therm=80 and crit_hyst=10, iTempCritHyst becomes 70.
        sensor.iTempCritHyst = sensor.iTempTherm - hyst;
    }
    return true;
}

bool read_pwm_attribute(const char *name, const char *text, ADT_PWM_CONFIG_ATTR_T &pwm) {
    if (is_name(name, "name")) {
        pwm.pwmType = value_of_name(text, kPwmNames, PWM_UNKNOWN);
    } else if (is_name(name, "sensor_type")) {
        pwm.pwmControl = value_of_name(text, kPwmSources, PWM_SOURCE_UNKNOWN);
    } else if (is_name(name, "high_freq")) {
        // Any value other than "yes", in any case, gives 0.
        pwm.pwmHighFreq = strcasecmp(text, "yes") == 0 ? 1 : 0;
    } else if (is_name(name, "pwm_duty_low")) {
        return read_byte(name, text, pwm.pwmDutyLow);
    } else if (is_name(name, "pwm_duty_high")) {
        return read_byte(name, text, pwm.pwmDutyHigh);
    } else if (is_name(name, "pwm_min_below_tmin")) {
        pwm.pwmMinBelowTmin = strcasecmp(text, "yes") == 0 ? 1 : 0;
    }
    return true;
}

/* Appends one zero-filled element per child named `element` to the list at `head`, filling it
 * through `read`. 1 done, 0 a bad value, -1 out of memory. */
template <typename Node, typename Prepare, typename Read>
int read_list(xmlNodePtr parent, const char *element, Node *&head, Prepare prepare, Read read) {
    // Walks to the end of the list so that new nodes go after any already there. A second parse
    // into the same config adds to the lists rather than replacing them.
    Node **tail = &head;
    while (*tail != nullptr) {
        tail = &(*tail)->pNext;
    }
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
        if (!element_named(child, element)) {
            continue;
        }
        // The node is zero-filled, so pNext is null and every attribute the element lacks stays 0.
        auto *node = static_cast<Node *>(std::calloc(1, sizeof(Node)));
        if (node == nullptr) {
            TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        *tail = node;
        // The node is linked in before its attributes are read. A node that fails therefore stays
        // in the list and is released by TARNFanADTConfigFree.
        tail = &node->pNext;
        prepare(node->attr);
        bool ok = true;
        // ok takes each read result and is also handed back to the attribute walk.
        for_each_attribute(child, [&](const char *name, const char *text) {
            ok = read(name, text, node->attr);
            return ok;
        });
        if (!ok) {
            return 0;
        }
    }
    return 1;
}

/* Fills the internal fan mapping records from the "fan_mapping_config" elements. */
bool read_fan_mapping(xmlNodePtr parent, ADT_FAN_CONFIG_T &config) {
    // The fan count comes from the model defaults. A count of 0 or an error leaves no way to size
    // the mapping.
    int fans = TARNFanNumGet();
    if (fans <= 0) {
        syslog(LOG_ERR, "%s:%d ADT Internal Fan Mapping parse fail", __FILE_NAME__, __LINE__);
        return false;
    }
    // One entry per fan. Entries beyond the last matched element stay zero.
    auto *mapping = static_cast<ADT_FAN_MAPPING_T *>(std::calloc(fans, sizeof(ADT_FAN_MAPPING_T)));
    if (mapping == nullptr) {
        syslog(LOG_ERR, "%s:%d malloc error size [%zd]", __FILE_NAME__, __LINE__,
               static_cast<ssize_t>(fans * sizeof(ADT_FAN_MAPPING_T)));
        syslog(LOG_ERR, "%s:%d ADT Internal Fan Mapping parse fail", __FILE_NAME__, __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return false;
    }
    // Replaces any mapping from an earlier parse.
    std::free(config.pADTIntFanMapping);
    config.pADTIntFanMapping = mapping;
    int index = 0;
    bool ok = true;
    // Stops after the fan count's worth of internal entries, or at the first bad order value.
    for (xmlNodePtr child = parent->children; child != nullptr && index < fans && ok;
         child = child->next) {
        if (!element_named(child, "fan_mapping_config")) {
            continue;
        }
        // An element counts as internal unless its name attribute says otherwise, so an element
        // with no name still takes a slot.
        bool internal = true;
        for_each_attribute(child, [&](const char *name, const char *text) {
            if (is_name(name, "order")) {
                ok = read_unsigned(name, text, mapping[index].adtFanOrder);
            } else if (is_name(name, "pwm")) {
                mapping[index].adtFanPWMSource = value_of_name(text, kPwmNames, PWM_UNKNOWN);
            } else if (is_name(name, "name") && strcasecmp(text, "internal") != 0) {
                internal = false;
            }
            return ok && internal;
        });
        if (internal) {
            // Only internal elements advance the slot. A non-internal element's order or pwm
            // attributes that came before its name are left in mapping[index], where the next
            // element's attributes write over them.
            index++;
        }
    }
    return ok;
}

/* The parse steps after the element's own attributes; -1 on failure. */
int read_children(xmlNodePtr node, ADT_FAN_CONFIG_T &config) {
    // Alerts, sensors, PWMs, then the fan mapping, in that order; the first failure ends the
    // parse. Only out-of-memory is logged here, because read_number already logs bad values.
    int result = read_list(
        node, "alert_config", config.pCritSysTemp, [](ADT_TEMP_ALERT_ATTR_T &) {},
        read_alert_attribute);
    if (result < 0) {
        syslog(LOG_ERR, "%s:%d ADT Fan alert parse fail", __FILE_NAME__, __LINE__);
    }
    if (result <= 0) {
        return -1;
    }
    result = read_list(
        node, "sensor_config", config.pADTSensorConfig, [](ADT_SENSOR_CONFIG_ATTR_T &) {},
        read_sensor_attribute);
    if (result < 0) {
        syslog(LOG_ERR, "%s:%d ADT Sensor parse fail", __FILE_NAME__, __LINE__);
    }
    if (result <= 0) {
        return -1;
    }
    result = read_list(
        node, "pwm_config", config.pADTPWMConfig,
        [](ADT_PWM_CONFIG_ATTR_T &pwm) { pwm.pwmMinBelowTmin = 1; }, read_pwm_attribute);
    if (result < 0) {
        syslog(LOG_ERR, "%s:%d ADT PWM parse fail", __FILE_NAME__, __LINE__);
    }
    if (result <= 0) {
        return -1;
    }
    return read_fan_mapping(node, config) ? 0 : -1;
}

// Frees every node in order. head ends null, so a second free does nothing.
template <typename Node> void free_list(Node *&head) {
    while (head != nullptr) {
        Node *next = head->pNext;
        std::free(head);
        head = next;
    }
}

} // namespace

extern "C" {

// Reads the fan_config element's own attributes before its children. Returns 0 or -1. On failure,
// whatever was read stays in *pFanConfig and still needs TARNFanADTConfigFree. The config must
// start zeroed or hold only heap pointers, because the parse frees and appends to what is already
// there.
int TARNFanParsingAdjustADTModel(xmlNodePtr fan_config_node, ADT_FAN_CONFIG_T *pFanConfig) {
    if (fan_config_node == nullptr || pFanConfig == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    bool ok = true;
    for_each_attribute(fan_config_node, [&](const char *name, const char *text) {
        ok = read_fan_config_attribute(name, text, *pFanConfig);
        return ok;
    });
    if (!ok) {
        return -1;
    }
    return read_children(fan_config_node, *pFanConfig);
}

// Frees every list and buffer, then resets the struct to its value-initialized state, so it can be
// parsed into or freed again.
void TARNFanADTConfigFree(ADT_FAN_CONFIG_T *pFanConfig) {
    if (pFanConfig == nullptr) {
        return;
    }
    std::free(pFanConfig->szHWVersion);
    free_list(pFanConfig->pCritSysTemp);
    free_list(pFanConfig->pADTSensorConfig);
    free_list(pFanConfig->pADTPWMConfig);
    std::free(pFanConfig->pADTIntFanMapping);
    *pFanConfig = ADT_FAN_CONFIG_T{};
}

int TARNFanConfigTypeMatch(const char *szType, ADT_FAN_CONFIG_T *pFanConfig) {
    if (szType == nullptr || pFanConfig == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // -1 is the not-found fallback for the lookup. Any name not in kConfigTypes is rejected and
    // leaves type unchanged.
    constexpr FAN_CONFIG_TYPE_T kUnknown = static_cast<FAN_CONFIG_TYPE_T>(-1);
    FAN_CONFIG_TYPE_T type = value_of_name(szType, kConfigTypes, kUnknown);
    if (type == kUnknown) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    pFanConfig->type = type;
    return 0;
}

} // extern "C"
