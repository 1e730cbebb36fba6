/* The LUN backup job reader on a given settings file. */
#ifndef TARNSDK_LUNBKP_TASK_H
#define TARNSDK_LUNBKP_TASK_H

#include "tarnsdk/lunbkp.h"

namespace tarnsdk {

int lunbkp_task_get_at(const char *szConf, const char *szTask, PTARN_LUNBKP_TASK pTask);

} // namespace tarnsdk

#endif
