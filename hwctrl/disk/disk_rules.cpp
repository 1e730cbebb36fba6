/* The disk rules of the hardware description: its "disk_control" elements. */
#include <libxml/parser.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <syslog.h>
#include <vector>

#include "hwctrl/disk_config.h"
#include "tarnsdk/error.h"

namespace {

// Files larger than 1 MiB are refused before libxml reads them.
constexpr off_t kMaxDescriptionSize = 1 << 20;
// More than 256 rules fails the whole parse rather than dropping the extra rules.
constexpr int kMaxRules = 256;

// Deleter for the unique_ptr, so the parsed document is freed on every return path.
struct DocumentFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

/* Copies an attribute value into its field; a value too long for it is refused rather than
 * cut, since a cut action would be another command. */
bool copy_value(char *field, std::size_t size, const char *value) {
    std::size_t length = std::strlen(value);
    // A field of size 32 holds up to 31 characters plus the terminator, so a 32-character value is
    // refused.
    if (length >= size) {
        return false;
    }
    std::memcpy(field, value, length + 1);
    return true;
}

bool read_rule(xmlNodePtr node, DISK_CTL_INFO &rule) {
    // Attributes whose names match none of the five fields are ignored; fields not given stay
    // empty from the zeroed rule.
    for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
        const char *name = reinterpret_cast<const char *>(attr->name);
        // An attribute with no text node reads as an empty value.
        const char *value = attr->children != nullptr && attr->children->content != nullptr
                                ? reinterpret_cast<const char *>(attr->children->content)
                                : "";
        struct Field {
            const char *name;
            char *field;
            std::size_t size;
        } fields[] = {{"model", rule.szModel, sizeof(rule.szModel)},
                      {"firmware", rule.szFirmware, sizeof(rule.szFirmware)},
                      {"serial", rule.szSerial, sizeof(rule.szSerial)},
                      {"action", rule.szAction, sizeof(rule.szAction)},
                      {"eunit", rule.szEunit, sizeof(rule.szEunit)}};
        for (const Field &field : fields) {
            // Names match ignoring case, so "Model" fills szModel.
            if (strcasecmp(name, field.name) == 0 && !copy_value(field.field, field.size, value)) {
                syslog(LOG_ERR, "%s:%d disk_control %s too long", __FILE_NAME__, __LINE__, name);
                return false;
            }
        }
    }
    return true;
}

// Walks siblings depth-first and descends into each one's children. disk_control elements are
// therefore found at any depth, even nested inside another disk_control, and document order is
// kept.
bool collect(xmlNodePtr node, std::vector<DISK_CTL_INFO> &rules) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE &&
            strcasecmp(reinterpret_cast<const char *>(node->name), "disk_control") == 0) {
            DISK_CTL_INFO rule{};
            // The limit is checked before each new rule is read, so the 257th rule fails the
            // parse.
            if (rules.size() >= kMaxRules || !read_rule(node, rule)) {
                return false;
            }
            rules.push_back(rule);
        }
        if (!collect(node->children, rules)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" {

int TARNDiskParseConfigEnum(const char *szFile, TARN_DISK_CONTROL **ppControl) {
    if (szFile == nullptr || ppControl == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    *ppControl = nullptr;
    // stat supplies the size for the check below, before any parsing.
    struct stat info {};
    if (stat(szFile, &info) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    if (info.st_size > kMaxDescriptionSize) {
        TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
        return -1;
    }
    std::unique_ptr<xmlDoc, DocumentFree> doc(
        xmlReadFile(szFile, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    std::vector<DISK_CTL_INFO> rules;
    if (!doc || !collect(xmlDocGetRootElement(doc.get()), rules)) {
        TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
        return -1;
    }
    auto *control = static_cast<TARN_DISK_CONTROL *>(std::calloc(1, sizeof(TARN_DISK_CONTROL)));
    auto *array = static_cast<DISK_CTL_INFO *>(
        std::calloc(rules.empty() ? 1 : rules.size(), sizeof(DISK_CTL_INFO)));
    if (control == nullptr || array == nullptr) {
        std::free(control);
        std::free(array);
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    // Rules are copied in document order. The caller owns the result and frees it with
    // TARNDiskParseConfigEnumFree.
    std::copy(rules.begin(), rules.end(), array);
    control->num = static_cast<int>(rules.size());
    control->rgDiskControl = array;
    *ppControl = control;
    return 0;
}

// Accepts null; frees the rule array before the block that points to it.
void TARNDiskParseConfigEnumFree(TARN_DISK_CONTROL *pControl) {
    if (pControl != nullptr) {
        std::free(pControl->rgDiskControl);
        std::free(pControl);
    }
}

} // extern "C"
