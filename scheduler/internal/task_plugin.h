/* The "task_scheduler" plugins, told about a created or edited task. */
#ifndef TARNSCHED_TASK_PLUGIN_H
#define TARNSCHED_TASK_PLUGIN_H

#include "tarnsched.h"

namespace tarnsched {

/* Runs the plugins with the action ("task_create", "task_edit"), the phase ("PRE", "POST"),
 * the operation's result and the old and new task (either may be null): false when a plugin
 * could not be run or refused, with the failure logged. */
bool run_task_plugin(const char *szAction, const char *szPhase, int result,
                     const TARN_SCHED_TASK *pOld, const TARN_SCHED_TASK *pNew);

} // namespace tarnsched

#endif
