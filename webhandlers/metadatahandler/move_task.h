/* The progress record of the background database move: the task "metadata" of the owner
 * "@system", one small key=value file with the keys "status" ("not_ready" while the move runs,
 * "ready" when it has ended) and "result" ("ok" or "failed", set when it ends). */
#ifndef TARN_METADATA_MOVE_TASK_H
#define TARN_METADATA_MOVE_TASK_H

#include <optional>
#include <string>

namespace metadata {

inline constexpr const char *kMoveTaskFile = "/usr/tarn/var/task/@system/metadata";

/* The task's status, nothing when there is no task. */
std::optional<std::string> move_task_status();
/* Writes the task anew as "not_ready"; false when it could not be written. */
bool move_task_create();
/* Marks the task "ready" with the move's result. */
bool move_task_finish(bool succeeded);
void move_task_remove();

} // namespace metadata

#endif
