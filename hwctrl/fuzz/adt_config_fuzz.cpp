// Hardware descriptions of any shape through the fan controller parser.
#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>

#include "hwctrl/fan_adt.h"

namespace {

// Depth-first and case-insensitive. Returns the first element named fan_config in document order,
// searching the descendants of each node before its later siblings.
xmlNodePtr first_fan_config(xmlNodePtr node) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE &&
            xmlStrcasecmp(node->name, BAD_CAST "fan_config") == 0) {
            return node;
        }
        if (xmlNodePtr found = first_fan_config(node->children)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Network access is disabled and libxml2 errors and warnings are not printed.
    xmlDocPtr doc =
        xmlReadMemory(reinterpret_cast<const char *>(data), static_cast<int>(size), nullptr,
                      nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        return 0;
    }
    if (xmlNodePtr node = first_fan_config(xmlDocGetRootElement(doc))) {
        // The config starts zeroed because the parser frees and appends to existing pointers. It
        // is freed whether or not the parse succeeded.
        ADT_FAN_CONFIG_T config{};
        TARNFanParsingAdjustADTModel(node, &config);
        TARNFanADTConfigFree(&config);
    }
    xmlFreeDoc(doc);
    return 0;
}
