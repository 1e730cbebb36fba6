// TARNSchedTaskListSort: a task list reordered by one property.
#include <algorithm>
#include <cstdlib>
#include <syslog.h>

#include "tarnsdk/error.h"
#include "task_properties.h"

// A null list or an unknown or null key is reported as a bad parameter. The tasks themselves are
// only relinked, never copied or freed.
extern "C" int TARNSchedTaskListSort(PTARN_SCHED_TASK *ppList, const char *szKey, int blAscending) {
    const tarnsched::TaskProperty *property =
        szKey != nullptr ? tarnsched::find_task_property(szKey) : nullptr;
    if (ppList == nullptr || property == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    int count = 0;
    for (PTARN_SCHED_TASK task = *ppList; task != nullptr; task = task->next) {
        ++count;
    }
    // An empty or one-task list is already in order and needs no allocation.
    if (count < 2) {
        return 0;
    }
    auto *array = static_cast<PTARN_SCHED_TASK *>(std::calloc(count, sizeof(PTARN_SCHED_TASK)));
    if (array == nullptr) {
        syslog(LOG_ERR, "%s:%d calloc [%d] failed. %m", __FILE_NAME__, __LINE__, count);
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    int index = 0;
    for (PTARN_SCHED_TASK task = *ppList; task != nullptr; task = task->next) {
        array[index++] = task;
    }
    // stable_sort keeps tasks with equal keys in their list order. Descending uses order > 0
    // rather than negating the test, so ties still compare false. For example, run hours 5,3,5
    // sort ascending to 3,5,5, with the two fives in their original order.
    std::stable_sort(array, array + count, [&](PTARN_SCHED_TASK a, PTARN_SCHED_TASK b) {
        const int order = tarnsched::property_compare(*a, *b, *property);
        return blAscending != 0 ? order < 0 : order > 0;
    });
    // Tasks are relinked in array order and the last next is cleared, so the list ends there. Only
    // the pointer array is freed.
    for (int i = 0; i + 1 < count; ++i) {
        array[i]->next = array[i + 1];
    }
    array[count - 1]->next = nullptr;
    *ppList = array[0];
    std::free(array);
    return 0;
}
