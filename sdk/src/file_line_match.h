/* Pattern tests of the line operations (prefix, suffix, substring, case-insensitive). */
#ifndef TARNSDK_FILE_LINE_MATCH_H
#define TARNSDK_FILE_LINE_MATCH_H

#include <string>
#include <string_view>

namespace tarnsdk {

class LineMatcher {
  public:
    /* Flags are the match flags; only 0x2, 0x4 and 0x400 concern the test itself. */
    LineMatcher(std::string_view pattern, int flags);
    /* False when a case-insensitive pattern is not valid UTF-8: it then matches nothing. */
    bool valid() const { return valid_; }
    /* The line includes its line end; comment lines never match. */
    bool matches(std::string_view line) const;

  private:
    std::string pattern_;
    int flags_;
    bool valid_ = true;
    mutable std::string upperLine_;
};

} // namespace tarnsdk

#endif
