/* The key=value line rules shared by every reader and writer of settings files: comments, the
 * key part, the value part and their trimming. A NUL byte ends the text that the rules see;
 * writers still copy untouched lines byte for byte. */
#ifndef TARNSDK_FILE_LINE_RULES_H
#define TARNSDK_FILE_LINE_RULES_H

#include <string_view>

namespace tarnsdk {

/* A line whose first byte is "#" or ";" (leading blanks do not count). */
inline bool is_comment_line(std::string_view text) {
    return !text.empty() && (text.front() == '#' || text.front() == ';');
}

/* The line without its "\n" end. */
inline std::string_view without_line_end(std::string_view text) {
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    return text;
}

/* Key and value parts of one line, trimmed. The views point into the parsed text. */
class LineParser {
  public:
    /* Parses a line (line end included); false for a comment line, which defines no key. */
    bool parse(std::string_view text);

    /* The trimmed key. */
    std::string_view key() const { return key_; }
    /* The line's own spelling of the key: the text between the leading "=" (which are
     * skipped) and the "=" that ends the key, blanks and quotes kept; for a line without "=",
     * the rest of the line without its line end. A writer that keeps it in front of "=" gets
     * a line that still defines the key, whatever the line format. */
    std::string_view key_source() const { return keySource_; }
    /* A value exists when the line has "=" with something other than the line end after it. */
    bool has_value() const { return !valuePart_.empty(); }
    /* The trimmed value; empty when there is none. */
    std::string_view value() const;

  private:
    std::string_view keySource_;
    std::string_view key_;
    std::string_view valuePart_;
};

} // namespace tarnsdk

#endif
