// TARNEventTextGet: event messages from the catalogue, one group read once per process.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <syslog.h>

#include "section_hash.h"
#include "str_nothrow.h"
#include "szlist_block.h"
#include "tarnsdk/event.h"
#include "tarnsdk/section.h"

namespace {

constexpr int kCacheSize = 2048;
constexpr size_t kMaxCataloguePath = 127;
constexpr unsigned long kGroupMask = 0xfff00000UL;

/* The entries of every group read so far, keyed by language and id. */
struct Catalogue {
    tarnsdk::SzHashOwner entries;
    std::set<std::string> groupsRead;
};

/* The process's catalogue cache, made on first use. A failed attempt is not remembered, so
 * that a moment without memory does not silence the events for good. */
Catalogue *catalogue() {
    static Catalogue *pCatalogue = nullptr;
    if (pCatalogue == nullptr) {
        auto pNew = std::make_unique<Catalogue>();
        pNew->entries.reset(TLIBCSzHashAlloc(kCacheSize));
        if (!pNew->entries) {
            syslog(LOG_ERR, "malloc event hash failed");
            return nullptr;
        }
        pCatalogue = pNew.release();
    }
    return pCatalogue;
}

std::string hex(unsigned long value) {
    char szText[24];
    std::snprintf(szText, sizeof(szText), "%lX", value);
    return szText;
}

enum class Group { Read, Missing };

/* Reads a group into the cache once; a group that is not in the catalogue is logged once. */
Group load_group(Catalogue &cat, const std::string &lang, const std::string &section) {
    const std::string file = TARN_EVENT_TEXTS_DIR + lang + "/events";
    const std::string groupKey = lang + "/" + section;
    if (cat.groupsRead.count(groupKey) > 0) {
        return Group::Read;
    }
    // Entries are read into a hash of their own and then stored under language-qualified keys.
    tarnsdk::SzHashOwner group(TLIBCSzHashAlloc(kCacheSize));
    if (!group) {
        throw std::bad_alloc();
    }
    int read = -1;
    if (file.size() <= kMaxCataloguePath) {
        PTLIBSZHASH pGroup = group.release();
        read = TLIBCFileGetSection(file.c_str(), section.c_str(), &pGroup);
        group.reset(pGroup);
        if (read < 0) {
            // Only a group that is really not there is remembered as read.
            tarnsdk::rethrow_out_of_memory();
        }
    }
    if (read <= 0) {
        cat.groupsRead.insert(groupKey);
        syslog(LOG_ERR, "section %s not found in %s", section.c_str(), file.c_str());
        return Group::Missing;
    }
    tarnsdk::SzListOwner keys(TLIBCSzListAlloc(0));
    if (keys.get() == nullptr || TLIBCSzHashEnumKey(group.get(), keys.address()) < 0) {
        tarnsdk::rethrow_out_of_memory();
        return Group::Missing;
    }
    for (uint32_t i = 0; i < keys.get()->nItem; ++i) {
        const char *szKey = TLIBCSzListGet(keys.get(), static_cast<int>(i));
        const std::string key = lang + "/" + szKey;
        PTLIBSZHASH pEntries = cat.entries.release();
        const int stored =
            TLIBCSzHashSetValue(&pEntries, key.c_str(), TLIBCSzHashGetValue(group.get(), szKey));
        cat.entries.reset(pEntries);
        if (stored < 0) {
            tarnsdk::rethrow_out_of_memory();
        }
    }
    cat.groupsRead.insert(groupKey);
    return Group::Read;
}

/* Remembers an event without a message, so that its later records stay silent. */
void remember_missing(Catalogue &cat, const std::string &cacheKey) {
    PTLIBSZHASH pEntries = cat.entries.release();
    TLIBCSzHashSetValue(&pEntries, cacheKey.c_str(), "");
    cat.entries.reset(pEntries);
}

/* The template with @1 to @4 replaced by the parameters that are present. */
char *fill_template(const char *szTemplate, const char *const rgszParam[4]) {
    std::string text;
    for (const char *p = szTemplate; *p != '\0'; ++p) {
        const int index = p[0] == '@' && p[1] >= '1' && p[1] <= '4' ? p[1] - '1' : -1;
        if (index >= 0 && rgszParam[index] != nullptr) {
            text += rgszParam[index];
            ++p;
        } else {
            text += *p;
        }
    }
    char *szOut = static_cast<char *>(std::malloc(text.size() + 1));
    if (szOut != nullptr) {
        std::memcpy(szOut, text.c_str(), text.size() + 1);
    }
    return szOut;
}

char *event_text(unsigned long id, const char *szLang, const char *const rgszParam[4]) {
    Catalogue *pCat = catalogue();
    if (pCat == nullptr || szLang == nullptr) {
        return nullptr;
    }
    const std::string lang = szLang;
    const std::string key = hex(id);
    const std::string cacheKey = lang + "/" + key;
    const char *szTemplate = TLIBCSzHashGetValue(pCat->entries.get(), cacheKey.c_str());
    if (szTemplate == nullptr) {
        const std::string section = hex(id & kGroupMask);
        if (load_group(*pCat, lang, section) == Group::Missing) {
            remember_missing(*pCat, cacheKey);
            return nullptr;
        }
        szTemplate = TLIBCSzHashGetValue(pCat->entries.get(), cacheKey.c_str());
        if (szTemplate == nullptr) {
            remember_missing(*pCat, cacheKey);
            syslog(LOG_ERR, "event %s not found in %s", key.c_str(), section.c_str());
            return nullptr;
        }
    }
    return szTemplate[0] != '\0' ? fill_template(szTemplate, rgszParam) : nullptr;
}

} // namespace

extern "C" char *TARNEventTextGet(unsigned long id, const char *szLang, const char *szParam1,
                                  const char *szParam2, const char *szParam3,
                                  const char *szParam4) {
    const char *const rgszParam[4] = {szParam1, szParam2, szParam3, szParam4};
    return tarnsdk::no_throw(static_cast<char *>(nullptr),
                             [&] { return event_text(id, szLang, rgszParam); });
}
