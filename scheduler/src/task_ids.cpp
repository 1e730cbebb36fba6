// The lowest free task id.
#include "task_ids.h"

#include <algorithm>

namespace tarnsched {

long lowest_free_id(std::vector<long> ids) {
    std::sort(ids.begin(), ids.end());
    long next = 1;
    for (long id : ids) {
        if (id > next) {
            break;
        }
        if (id == next) {
            ++next;
        }
    }
    return next;
}

} // namespace tarnsched
