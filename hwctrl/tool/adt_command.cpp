/* adt: reads a hardware description and prints its fan controller setup. */
#include <libxml/parser.h>

#include <cstdio>
#include <memory>
#include <strings.h>
#include <sys/stat.h>

#include "commands.h"
#include "hwctrl/fan_adt.h"
#include "tarnsdk/error.h"

namespace hwtool {

namespace {

/* Hardware descriptions are a few kilobytes; anything far larger is not one. */
constexpr off_t kMaxDescriptionSize = 1 << 20;

// Deleter that lets the unique_ptr free the parsed document with xmlFreeDoc on every return path
// of adt_command.
struct DocumentFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

// Depth-first, pre-order search: each sibling is tested, then its children are searched before the
// next sibling, so the first match in document order wins. Names compare case-insensitively, so
// "FAN_CONFIG" matches too. Recursion depth follows the nesting depth of the document.
xmlNodePtr find_element(xmlNodePtr node, const char *name) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE &&
            strcasecmp(reinterpret_cast<const char *>(node->name), name) == 0) {
            return node;
        }
        if (xmlNodePtr found = find_element(node->children, name)) {
            return found;
        }
    }
    return nullptr;
}

// Prints the scalar settings first, then walks each singly linked list (alerts, sensors, PWM
// outputs) until a null pNext.
void print(const ADT_FAN_CONFIG_T &config) {
    std::printf("type=%d\nhw_version=%s\nfull_speed=%d\nfull_speed_off=%d\npeci_offset=%d\n"
                "skip_check_temp=%d\n",
                config.type, config.szHWVersion ? config.szHWVersion : "",
                config.iFanEnableFullSpeedTemp, config.iFanDisableFullSpeedTemp, config.iPECIOffset,
                config.iSkipFanCheckTemp);
    for (const ADT_TEMP_ALERT_T *a = config.pCritSysTemp; a; a = a->pNext) {
        std::printf("alert name=%d warning=%d shutdown=%d threshold=%u period=%u\n", a->attr.name,
                    a->attr.iWarningTemp, a->attr.iShutDownTemp, a->attr.uiThreshold,
                    a->attr.uiPeriod);
    }
    for (const ADT_SENSOR_CONFIG_T *s = config.pADTSensorConfig; s; s = s->pNext) {
        std::printf("sensor input=%d min=%d therm=%d range=%d crit_hyst=%d\n", s->attr.inputType,
                    s->attr.iTempMin, s->attr.iTempTherm, s->attr.iTempRange,
                    s->attr.iTempCritHyst);
    }
    for (const ADT_PWM_CONFIG_T *p = config.pADTPWMConfig; p; p = p->pNext) {
        std::printf("pwm type=%d control=%d high_freq=%u duty_low=%u duty_high=%u "
                    "min_below_tmin=%u\n",
                    p->attr.pwmType, p->attr.pwmControl, p->attr.pwmHighFreq, p->attr.pwmDutyLow,
                    p->attr.pwmDutyHigh, p->attr.pwmMinBelowTmin);
    }
    // The fan mapping is an array, not a list: its length is taken from TARNFanNumGet(), and a
    // null mapping prints no fan lines.
    for (int i = 0; config.pADTIntFanMapping != nullptr && i < TARNFanNumGet(); ++i) {
        std::printf("fan order=%u pwm=%d\n", config.pADTIntFanMapping[i].adtFanOrder,
                    config.pADTIntFanMapping[i].adtFanPWMSource);
    }
}

} // namespace

int adt_command(const Args &args) {
    if (args.size() != 1) {
        return fail("adt needs one hardware description file");
    }
    struct stat info {};
    // stat comes first so that missing files, directories and devices are refused before libxml
    // opens anything.
    if (stat(args[0].c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return fail("cannot read " + args[0]);
    }
    // With the 1 MiB cap, a 2 MiB file is refused here without being parsed.
    if (info.st_size > kMaxDescriptionSize) {
        return fail(args[0] + " is too large for a hardware description");
    }
    // XML_PARSE_NONET keeps libxml from fetching network resources; NOERROR and NOWARNING silence
    // libxml's own messages, so only fail()'s text reaches standard error.
    std::unique_ptr<xmlDoc, DocumentFree> doc(xmlReadFile(
        args[0].c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        return fail(args[0] + " is not a well-formed XML document");
    }
    xmlNodePtr node = find_element(xmlDocGetRootElement(doc.get()), "fan_config");
    if (node == nullptr) {
        return fail(args[0] + " has no fan_config element");
    }
    // Zero-initialised so that the list heads and the mapping pointer start null.
    ADT_FAN_CONFIG_T config{};
    int result = TARNFanParsingAdjustADTModel(node, &config);
    if (result == 0) {
        print(config);
    }
    // Called whether parsing succeeded or not; the error code is read after this call.
    TARNFanADTConfigFree(&config);
    if (result != 0) {
        char code[16];
        // The library's error code as at least four hex digits, so a code of 18 prints as 0x0012.
        std::snprintf(code, sizeof(code), "0x%04X", TLIBCErrGet());
        return fail("bad fan_config in " + args[0] + " (error " + code + ")");
    }
    return 0;
}

} // namespace hwtool
