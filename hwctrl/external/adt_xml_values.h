/* Attribute values of the hardware description: names compared ignoring case, numbers read
 * strictly (a value that is not a whole decimal number in range is refused, not read as 0). */
#ifndef HWCTRL_ADT_XML_VALUES_H
#define HWCTRL_ADT_XML_VALUES_H

#include <libxml/tree.h>

#include <climits>
#include <optional>
#include <string_view>

namespace hwctrl {

/* Looks a name up in a table of {text, value} pairs ignoring case; `fallback` when absent. */
template <typename T, std::size_t N>
T value_of_name(const char *text, const std::pair<std::string_view, T> (&table)[N], T fallback) {
    for (const auto &[name, value] : table) {
        if (name.size() == std::char_traits<char>::length(text) &&
            strncasecmp(name.data(), text, name.size()) == 0) {
            return value;
        }
    }
    return fallback;
}

/* The decimal number of an attribute value within [min, max]; nothing when it is not one. */
std::optional<long> attribute_number(const char *text, long min, long max);

/* Walks the attributes of an element as (name, value) texts. */
template <typename Visit> void for_each_attribute(xmlNodePtr node, Visit visit) {
    for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
        const char *value = "";
        if (attr->children != nullptr && attr->children->content != nullptr) {
            value = reinterpret_cast<const char *>(attr->children->content);
        }
        if (!visit(reinterpret_cast<const char *>(attr->name), value)) {
            return;
        }
    }
}

/* True when an element node is named `name` ignoring case. */
bool element_named(xmlNodePtr node, const char *name);

} // namespace hwctrl

#endif
