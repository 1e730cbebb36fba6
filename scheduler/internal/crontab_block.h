/* The crontab lines of the tarnschedule tasks: one per enabled task, kept as one block at the
 * end of "/etc/crontab" after the lines of everything else. */
#ifndef TARNSCHED_CRONTAB_BLOCK_H
#define TARNSCHED_CRONTAB_BLOCK_H

#include <string>

#include "tarnsched.h"

namespace tarnsched {

/* Whether the task has a crontab line: a weekly task needs at least one day. */
bool task_has_crontab_line(const TARN_SCHED_TASK &task);

/* The task's line with its line end: time fields, date fields by type, then
 * "root\t/tmp/tarnschedtask --run id=N". */
std::string task_crontab_line(const TARN_SCHED_TASK &task);

/* Rewrites "/etc/crontab": the lines that do not mention the task runner, then the block (the
 * lines of the enabled tasks in id order); then the cron daemon is asked to re-read it. False
 * with the rewrite's code. */
bool rewrite_crontab_block(const std::string &block);

} // namespace tarnsched

#endif
