// TLIBCFileForEachSection: every section of a file with its entries, in one pass.
#include <memory>
#include <string>

#include "arg_check.h"
#include "file_line_reader.h"
#include "file_stream.h"
#include "section_hash.h"
#include "section_rules.h"
#include "str_nothrow.h"
#include "tarnsdk/section_each.h"

namespace {

// This is only the starting size of the hash. It is allocated once, at the first header, and
// reused for every section.
constexpr int kHashStart = 1024;

// Collects one section at a time and hands it to the visitor. The same hash is reset when the next
// section starts, so the contents the visitor saw are replaced after it returns.
class SectionWalk {
  public:
    SectionWalk(TLIBSECTIONVISITOR visit, void *pCtx) : visit_(visit), pCtx_(pCtx) {}

    /* Hands the section being read to the visitor: false when it stopped the walk. */
    bool finish() {
        // No section is open before the first header, or after a "[" line that is not a valid
        // header, so nothing is visited then.
        if (!open_) {
            return true;
        }
        open_ = false;
        ++visited_;
        // A nonzero return from the visitor stops the walk. The section still counts as visited.
        return visit_(name_.c_str(), hash_.get(), pCtx_) == 0;
    }
    bool start(std::string_view name) {
        if (!hash_) {
            // A file without any header never allocates a hash.
            hash_.reset(TLIBCSzHashAlloc(kHashStart));
            if (!hash_) {
                return false;
            }
        }
        TLIBCSzHashReset(hash_.get());
        name_.assign(name);
        open_ = true;
        return true;
    }
    bool add(std::string_view text) {
        std::string_view key;
        std::string_view value;
        // Lines outside an open section, and lines without a nonempty key before "=", are skipped
        // and do not fail the walk.
        if (!open_ || !tarnsdk::split_entry(text, key, value)) {
            return true;
        }
        // Setting a value may grow and move the hash through the pointer, so the owner is given
        // the pointer back afterwards to keep holding the live address.
        PTLIBSZHASH hash = hash_.release();
        const int set =
            TLIBCSzHashSetValue(&hash, std::string(key).c_str(), std::string(value).c_str());
        hash_.reset(hash);
        return set >= 0;
    }
    void close() { open_ = false; }
    int visited() const { return visited_; }

  private:
    TLIBSECTIONVISITOR visit_;
    void *pCtx_;
    tarnsdk::SzHashOwner hash_;
    std::string name_;
    bool open_ = false;
    int visited_ = 0;
};

} // namespace

extern "C" int TLIBCFileForEachSection(const char *szFile, TLIBSECTIONVISITOR pfnVisit,
                                       void *pCtx) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != pfnVisit, pfnVisit)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::UniqueFile input(std::fopen(szFile, "re"));
        if (!input) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return -1;
        }
        tarnsdk::LineReader reader(input.get());
        SectionWalk walk(pfnVisit, pCtx);
        while (reader.next()) {
            const std::string_view text = reader.text();
            // Any line starting with "[" ends the current section. A valid header then opens the
            // next one. An invalid "[" line leaves no section open, so the entries under it are
            // dropped.
            if (tarnsdk::ends_section_read(text)) {
                if (!walk.finish()) {
                    return -1;
                }
                if (tarnsdk::is_section_header(text) && !walk.start(tarnsdk::header_name(text))) {
                    return -1;
                }
                if (!tarnsdk::is_section_header(text)) {
                    walk.close();
                }
            } else if (!walk.add(text)) {
                return -1;
            }
        }
        if (reader.failed()) {
            TLIBC_ERR_SET(TLIBC_ERR_READ);
            return -1;
        }
        // The last section has no following "[" line and is handed over here. The result counts
        // sections visited.
        return walk.finish() ? walk.visited() : -1;
    });
}
