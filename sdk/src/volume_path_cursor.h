/* Reads a volume path from left to right: fixed words, decimal numbers, component ends. */
#ifndef TARNSDK_VOLUME_PATH_CURSOR_H
#define TARNSDK_VOLUME_PATH_CURSOR_H

#include <climits>
#include <string_view>

namespace tarnsdk {

class VolumePathCursor {
  public:
    explicit VolumePathCursor(std::string_view path) : rest_(path) {}

    /* Consumes the word when the path continues with it. */
    bool word(std::string_view text) {
        if (!rest_.starts_with(text)) {
            return false;
        }
        rest_.remove_prefix(text.size());
        return true;
    }

    /* Consumes a run of decimal digits that fits an int. */
    bool number(int &value) {
        size_t digits = 0;
        long long parsed = 0;
        for (; digits < rest_.size() && rest_[digits] >= '0' && rest_[digits] <= '9'; ++digits) {
            parsed = parsed * 10 + (rest_[digits] - '0');
            if (parsed > INT_MAX) {
                return false;
            }
        }
        if (digits == 0) {
            return false;
        }
        rest_.remove_prefix(digits);
        value = static_cast<int>(parsed);
        return true;
    }

    /* The path ends here or continues with a new component. */
    bool component_end() const { return rest_.empty() || rest_.front() == '/'; }

  private:
    std::string_view rest_;
};

} // namespace tarnsdk

#endif
