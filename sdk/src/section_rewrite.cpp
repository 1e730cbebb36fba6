// Rewriting a section in place of every one of its headers: TLIBCFileModifySection and the
// set and remove operations built on it.
#include <string>

#include "arg_check.h"
#include "file_line_rules.h"
#include "file_rewrite.h"
#include "section_format.h"
#include "section_rules.h"
#include "str_nothrow.h"
#include "tarnsdk/section.h"

namespace {

/* What replaces each header of the target section and the lines under it. */
class Replacement {
  public:
    Replacement(const char *szName, const TLIBSZHASH *pHash, const char *szFormat)
        : name_(szName), hash_(pHash), format_(szFormat) {}

    /* Writes the new section (nothing when removing); built once, at the first header. */
    bool write_to(tarnsdk::FileRewrite &rewrite) {
        if (hash_ == nullptr) {
            return true;
        }
        if (!built_ && !tarnsdk::build_section_text(name_, hash_, format_, text_)) {
            return false;
        }
        built_ = true;
        return rewrite.write(text_);
    }

  private:
    const char *name_;
    const TLIBSZHASH *hash_;
    const char *format_;
    std::string text_;
    bool built_ = false;
};

/* Copies the file, replacing the section; reports whether a header of it was met. */
bool copy_replacing(tarnsdk::FileRewrite &rewrite, const char *szSection, Replacement &replacement,
                    bool &found) {
    bool inside = false;
    while (rewrite.next_line()) {
        std::string_view text = rewrite.text();
        if (tarnsdk::is_header_of(text, szSection)) {
            found = inside = true;
            if (!replacement.write_to(rewrite)) {
                return false;
            }
            continue;
        }
        if (inside) {
            // Only a valid header ends the section here; comment lines inside it survive,
            // after the new entries.
            if (tarnsdk::is_section_header(text)) {
                inside = false;
            } else if (!tarnsdk::is_comment_line(text)) {
                continue;
            }
        }
        if (!rewrite.copy_line()) {
            return false;
        }
    }
    return rewrite.read_to_end();
}

} // namespace

extern "C" {

int TLIBCFileModifySection(const char *szFile, const char *szSection, const char *szNewSection,
                           PTLIBSZHASH pHash, const char *szFormat) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szSection, szSection)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::FileRewrite rewrite(TLIBC_ERR_READ);
        if (!rewrite.open_existing(szFile)) {
            return -1;
        }
        Replacement replacement(szNewSection != nullptr ? szNewSection : szSection, pHash,
                                szFormat);
        bool found = false;
        if (!copy_replacing(rewrite, szSection, replacement, found) || !rewrite.commit()) {
            return -1;
        }
        if (!found) {
            TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
            return 0;
        }
        return 1;
    });
}

int TLIBCFileSetSection(const char *szFile, const char *szSection, const char *szNewSection,
                        PTLIBSZHASH pHash, const char *szFormat) {
    if (TLIBC_ARG_INVALID(((void *)0) != pHash, pHash)) {
        return -1;
    }
    return TLIBCFileModifySection(szFile, szSection, szNewSection, pHash, szFormat);
}

int TLIBCFileRemoveSection(const char *szFile, const char *szSection) {
    return TLIBCFileModifySection(szFile, szSection, nullptr, nullptr, nullptr);
}

} // extern "C"
