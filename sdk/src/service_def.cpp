// Firewall service definitions: records checked when composed, written as one section.
#include "tarnsdk/service_def.h"

#include <cstring>
#include <string>
#include <string_view>

#include "arg_check.h"
#include "section_hash.h"
#include "str_nothrow.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/section.h"

namespace {

// Values are written inside double quotes. copy_text() refuses quotes and line ends, so no stored
// value can close its quotes early or start a new line.
constexpr const char *kEntryFormat = "\t%s=\"%s\"\n";
constexpr int kHashSize = 1024;

/* Copies the text when it fits and holds nothing that would end its line or its quotes. */
template <size_t N> bool copy_text(char (&target)[N], std::string_view text) {
    // N counts the terminator, so with N = 8 a 7-byte text fits and an 8-byte text is refused.
    if (text.size() >= N || text.find_first_of("\"\r\n") != std::string_view::npos) {
        return false;
    }
    text.copy(target, text.size());
    target[text.size()] = '\0';
    return true;
}

/* Comma-separated port numbers or ranges "a:b". */
bool is_port_list(std::string_view ports) {
    // Only the characters are checked, not the order or the numbers. "80,1000:2000" passes,
    // "80-90" fails, and an empty list passes, which is why the destination list is also required
    // to be nonempty.
    return ports.find_first_not_of("0123456789,:") == std::string_view::npos;
}

// The hash may move while it grows, so the owner is given back whatever pointer the set call
// leaves.
bool set_entry(tarnsdk::SzHashOwner &hash, const char *szKey, const char *szValue) {
    PTLIBSZHASH pHash = hash.release();
    const int result = TLIBCSzHashSetValue(&pHash, szKey, szValue);
    hash.reset(pHash);
    return result >= 0;
}

} // namespace

// The protocol must be exactly "tcp", "udp" or "tcp,udp", and a null source list is stored as
// empty.
extern "C" int TARNServicePortCompose(PTARN_SERVICE_PORT pPort, const char *szProtocol,
                                      const char *szDstPorts, const char *szSrcPorts) {
    if (TLIBC_ARG_INVALID(((void *)0) != pPort, pPort) ||
        TLIBC_ARG_INVALID(((void *)0) != szProtocol, szProtocol) ||
        TLIBC_ARG_INVALID(((void *)0) != szDstPorts, szDstPorts)) {
        return -1;
    }
    const std::string_view protocol = szProtocol;
    const std::string_view source = szSrcPorts != nullptr ? szSrcPorts : "";
    // The record fields are copied one after another, so a failure in a later copy leaves the
    // earlier fields of *pPort already written.
    const bool ok = (protocol == "tcp" || protocol == "udp" || protocol == "tcp,udp") &&
                    szDstPorts[0] != '\0' && is_port_list(szDstPorts) && is_port_list(source) &&
                    copy_text(pPort->szProtocol, protocol) &&
                    copy_text(pPort->szDstPorts, szDstPorts) &&
                    copy_text(pPort->szSrcPorts, source);
    if (!ok) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    return 0;
}

// Both title parts and both description parts must be non-null. Each pair is stored as
// "section:key": "svc" and "name" give "svc:name".
extern "C" int TARNServiceDefCompose(PTARN_SERVICE_DEF pDef, const char *szTitle,
                                     const char *szTitleSection, const char *szTitleKey,
                                     const char *szDesc, const char *szDescSection,
                                     const char *szDescKey, int blPortForward,
                                     const TARN_SERVICE_PORT *pPort) {
    if (TLIBC_ARG_INVALID(((void *)0) != pDef, pDef) ||
        TLIBC_ARG_INVALID(((void *)0) != szTitle, szTitle) ||
        TLIBC_ARG_INVALID(((void *)0) != szTitleSection && ((void *)0) != szTitleKey, szTitleKey) ||
        TLIBC_ARG_INVALID(((void *)0) != szDesc, szDesc) ||
        TLIBC_ARG_INVALID(((void *)0) != szDescSection && ((void *)0) != szDescKey, szDescKey) ||
        TLIBC_ARG_INVALID(((void *)0) != pPort, pPort)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        const std::string titleKey = std::string(szTitleSection) + ":" + szTitleKey;
        const std::string descKey = std::string(szDescSection) + ":" + szDescKey;
        const bool ok = copy_text(pDef->szTitle, szTitle) &&
                        copy_text(pDef->szTitleKey, titleKey) && copy_text(pDef->szDesc, szDesc) &&
                        copy_text(pDef->szDescKey, descKey);
        if (!ok) {
            TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
            return -1;
        }
        // Only exactly 1 becomes 1, and every other value becomes 0.
        pDef->blPortForward = blPortForward == 1 ? 1 : 0;
        // The port record is copied as given, without checking it again.
        pDef->port = *pPort;
        return 0;
    });
}

// The file must be a bare name without "/", and it is joined to the directory as dir/file.
extern "C" int TARNServiceDefSet(const char *szDir, const char *szFile, const char *szSection,
                                 const TARN_SERVICE_DEF *pDef) {
    if (TLIBC_ARG_INVALID(((void *)0) != szDir, szDir) ||
        TLIBC_ARG_INVALID(((void *)0) != szFile && ((void *)0) == std::strchr(szFile, '/'),
                          szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szSection, szSection) ||
        TLIBC_ARG_INVALID(((void *)0) != pDef, pDef)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::SzHashOwner hash(TLIBCSzHashAlloc(kHashSize));
        if (!hash) {
            TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        // Eight entries are set, and they reach the file in slot order.
        const bool filled = set_entry(hash, "title", pDef->szTitle) &&
                            set_entry(hash, "title_key", pDef->szTitleKey) &&
                            set_entry(hash, "desc", pDef->szDesc) &&
                            set_entry(hash, "desc_key", pDef->szDescKey) &&
                            set_entry(hash, "port_forward", pDef->blPortForward ? "yes" : "no") &&
                            set_entry(hash, "protocol", pDef->port.szProtocol) &&
                            set_entry(hash, "dst.ports", pDef->port.szDstPorts) &&
                            set_entry(hash, "src.ports", pDef->port.szSrcPorts);
        if (!filled) {
            return -1;
        }
        const std::string path = std::string(szDir) + "/" + szFile;
        int result = 0;
        // An existing file has its section replaced. When the file does not exist, or no header of
        // the section was found (result 0), the section is appended instead. A failed replace (-1)
        // skips the append.
        if (TLIBCFileExist(path.c_str()) == 1) {
            result =
                TLIBCFileSetSection(path.c_str(), szSection, nullptr, hash.get(), kEntryFormat);
        }
        if (result == 0) {
            result = TLIBCFileAddSection(path.c_str(), szSection, hash.get(), kEntryFormat);
        }
        // Only 1 means the section was written.
        return result == 1 ? 0 : -1;
    });
}
