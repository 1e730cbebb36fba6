// Bulk key writer: TLIBCFileSetKeys.
#include <cstdint>
#include <string>
#include <syslog.h>

#include "arg_check.h"
#include "file_line_format.h"
#include "file_line_rules.h"
#include "file_rewrite.h"
#include "str_nothrow.h"
#include "str_trim.h"
#include "szlist_block.h"
#include "tarnsdk/file.h"

namespace {

/* Mode of a settings file that the bulk writer creates. */
constexpr mode_t kNewFileMode = 0644;

// No: the key is not in the set-hash; Yes: its new line was formatted; Failed: the key was present
// but formatting failed.
enum class Taken { No, Yes, Failed };

/* Formats the line of a key of the set-hash and takes the key out of the hash. */
Taken take_key_line(PTLIBSZHASH pSet, const std::string &key, const char *szFormat,
                    std::string &line) {
    const char *value = TLIBCSzHashGetValue(pSet, key.c_str());
    if (value == nullptr) {
        return Taken::No;
    }
    bool formatted = tarnsdk::format_line(szFormat, key, value, line);
    // The key is removed even when formatting fails, so each key of the set-hash is used at most
    // once. A second file line with the same key then finds nothing and is copied unchanged.
    TLIBCSzHashRemoveKey(pSet, key.c_str());
    return formatted ? Taken::Yes : Taken::Failed;
}

/* Lines of the keys still in the set-hash, in slot order: the number of keys, or -1. */
int remaining_key_lines(PTLIBSZHASH pSet, const char *szFormat, std::string &lines) {
    // On success every enumerated key is also removed from the hash by take_key_line, so the
    // set-hash ends up empty.
    tarnsdk::SzListOwner keys(TLIBCSzListAlloc(0));
    if (keys.get() == nullptr || TLIBCSzHashEnumKey(pSet, keys.address()) < 0) {
        TLIBC_LOG_ERR("TLIBCSzHashEnumKey() failed!");
        return -1;
    }
    std::string line;
    // For example, with keys {A, B} left after the file pass removed A, only B's line is appended
    // and the count returned is 1.
    for (uint32_t i = 0; i < keys.get()->nItem; ++i) {
        std::string key(TLIBCSzListGet(keys.get(), static_cast<int>(i)));
        if (take_key_line(pSet, key, szFormat, line) != Taken::Yes) {
            return -1;
        }
        lines.append(line);
    }
    return static_cast<int>(keys.get()->nItem);
}

} // namespace

// Both hashes are consumed: each key that is used is removed from them. The result is the number
// of replaced lines, plus removed lines, plus appended keys, or -1. A missing file is created,
// mode 0644, from the set-hash alone, and pRemove is ignored.
extern "C" int TLIBCFileSetKeys(const char *szFile, PTLIBSZHASH pSet, PTLIBSZHASH pRemove,
                                const char *szFormat) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != pSet, pSet)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        const char *format = tarnsdk::accepted_line_format(szFormat);
        if (format == nullptr) {
            return -1;
        }
        tarnsdk::FileRewrite rewrite(TLIBC_ERR_WRITE);
        std::string appended;
        switch (rewrite.open(szFile)) {
        case tarnsdk::RewriteStart::Ready:
            break;
        case tarnsdk::RewriteStart::Missing: {
            // The count of new keys is returned only if the file was also created; otherwise -1.
            int written = remaining_key_lines(pSet, format, appended);
            return written >= 0 && tarnsdk::create_file(szFile, appended, kNewFileMode) ? written
                                                                                        : -1;
        }
        case tarnsdk::RewriteStart::Failed:
            return -1;
        }
        tarnsdk::LineParser parser;
        std::string key;
        std::string line;
        int changed = 0;
        while (rewrite.next_line()) {
            // Lines are trimmed only to be inspected; what is kept is copied unchanged.
            std::string_view trimmed = tarnsdk::trim_blanks_and_quotes(rewrite.text());
            // Blank lines and lines that do not parse are kept as they are.
            if (trimmed.empty() || !parser.parse(trimmed)) {
                if (!rewrite.copy_line()) {
                    return -1;
                }
                continue;
            }
            key.assign(parser.key());
            // A non-null result is taken to mean the key was present. The line is dropped and
            // counted, and the key leaves pRemove, so only its first line is dropped. A key that
            // is in both hashes has its line dropped here and then appended again at the end from
            // the set-hash.
            if (pRemove != nullptr && TLIBCSzHashRemoveKey(pRemove, key.c_str()) != nullptr) {
                ++changed;
                continue;
            }
            Taken taken = take_key_line(pSet, key, format, line);
            // Yes writes the new line, No copies the old one unchanged, and Failed stops the
            // rewrite.
            bool copied = taken == Taken::Yes  ? rewrite.write(line)
                          : taken == Taken::No ? rewrite.copy_line()
                                               : false;
            if (!copied) {
                // The key only: the line may hold a secret.
                TLIBC_LOG_ERR("TLIBILineKeyMoveHash2File() failed! szBuf=%s, szFormat=%s",
                              key.c_str(), format);
                return -1;
            }
            // Only replaced lines count here. Lines copied unchanged add nothing.
            changed += taken == Taken::Yes ? 1 : 0;
        }
        if (!rewrite.read_to_end()) {
            return -1;
        }
        // Keys never met in the file are appended in one write, preceded by start_line only when
        // there is at least one.
        int written = remaining_key_lines(pSet, format, appended);
        if (written < 0 || (written > 0 && (!rewrite.start_line() || !rewrite.write(appended))) ||
            !rewrite.commit()) {
            return -1;
        }
        // For example, a file with line A (A in the set-hash) and line C (C in pRemove), and a
        // set-hash {A, B}, gives changed 2 and written 1, so the result is 3.
        return changed + written;
    });
}
