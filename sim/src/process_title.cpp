#include "process_title.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/prctl.h>

namespace tarnsim {

void set_process_title(std::span<char *> argv, std::string_view title) {
    if (argv.empty()) {
        return;
    }
    /* The arguments lie one after another: the area runs from the first to the end of the last. */
    char *begin = argv.front();
    char *end = argv.back() + std::strlen(argv.back());
    std::fill(begin, end, '\0');
    std::memcpy(begin, title.data(), std::min<std::size_t>(title.size(), end - begin));
    std::string name(title);
    ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
}

} // namespace tarnsim
