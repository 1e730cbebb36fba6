/*
 * Reads attribute texts as bounded decimal numbers and tests element names ignoring case.
 */
#include "adt_xml_values.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace hwctrl {

std::optional<long> attribute_number(const char *text, long min, long max) {
    char *end = nullptr;
    // Cleared first so that a leftover ERANGE from an earlier call cannot reject a valid value.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // "" and "12x" are refused. strtol skips leading whitespace, so " 12" is accepted.
    if (end == text || *end != '\0' || errno == ERANGE || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

bool element_named(xmlNodePtr node, const char *name) {
    return node->type == XML_ELEMENT_NODE && node->name != nullptr &&
           strcasecmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

} // namespace hwctrl
