/* The id a new task of the task file gets. */
#ifndef TARNSCHED_TASK_IDS_H
#define TARNSCHED_TASK_IDS_H

#include <vector>

namespace tarnsched {

/* The lowest id from 1 up that no task has: 1, 2, 4 give 3; 2, 3 give 1; none gives 1. */
long lowest_free_id(std::vector<long> ids);

} // namespace tarnsched

#endif
