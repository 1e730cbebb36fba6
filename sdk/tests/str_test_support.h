/* Helpers of the string and container tests. */
#ifndef TARN_STR_TEST_SUPPORT_H
#define TARN_STR_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "tarnsdk/error.h"
#include "tarnsdk/szlist.h"

namespace tarntest {

/* Clears the error record so that a test sees only the code of the call under test. */
inline void clear_error() {
    TLIBCErrSet(0);
}

/* Owns a list for the length of a test. */
class List {
  public:
    explicit List(int size = 512) : list_(TLIBCSzListAlloc(size)) {}
    explicit List(PTLIBSZLIST list) : list_(list) {}
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    ~List() { TLIBCSzListFree(list_); }
    PTLIBSZLIST get() const { return list_; }
    PTLIBSZLIST *address() { return &list_; }
    PTLIBSZLIST operator->() const { return list_; }

  private:
    PTLIBSZLIST list_;
};

inline std::vector<std::string> items(const TLIBSZLIST *list) {
    std::vector<std::string> result;
    for (uint32_t i = 0; i < list->nItem; ++i) {
        result.emplace_back(reinterpret_cast<const char *>(list) + list->items[i]);
    }
    return result;
}

inline void push_all(PTLIBSZLIST *list, const std::vector<std::string> &texts) {
    for (const std::string &text : texts) {
        TLIBCSzListPush(list, text.c_str());
    }
}

} // namespace tarntest

#endif
