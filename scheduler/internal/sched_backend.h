/* The backends that own tasks, and the registry that holds them once per process. */
#ifndef TARNSCHED_BACKEND_H
#define TARNSCHED_BACKEND_H

#include "tarnsched.h"

namespace tarnsched {

/* Selects the tasks a list keeps. */
using TaskFilter = bool (*)(const TARN_SCHED_TASK *pTask);

/* One backend: its id, its name and its operations, in this order. Results: 0 or -1, the
 * delete and get by id operations 1 when the task was there and 0 when not, get list the number
 * of tasks appended to the list. */
struct TARN_SCHED_BACKEND {
    int id;
    const char *name;
    int (*sync)();
    int (*create)(PTARN_SCHED_TASK pTask);
    int (*edit)(PTARN_SCHED_TASK pTask);
    int (*remove)(long id);
    int (*get_default)(PTARN_SCHED_TASK pTask);
    bool (*owns_id)(long id); /* optional */
    int (*get_by_id)(long id, PTARN_SCHED_TASK pTask);
    int (*run)(const TARN_SCHED_TASK *pTask, int *pStatusCode, char *szComment, int cbComment);
    int (*get_list)(PTARN_SCHED_TASK *ppList, TaskFilter filter);
};

constexpr int kMaxBackends = 16;

/* The registered backends in order; null before TARNSchedBackendInit succeeded. */
const TARN_SCHED_BACKEND *backend_at(int index);
const TARN_SCHED_BACKEND *backend_by_id(int id);

/* Initialisers: fill the entry under the expected name, false when the name does not match. */
bool backend_tarnschedule_init(TARN_SCHED_BACKEND &backend, const char *szName);
bool backend_tarnautopower_init(TARN_SCHED_BACKEND &backend, const char *szName);

} // namespace tarnsched

#endif
