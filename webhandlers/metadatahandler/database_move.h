/* The background move of the metadata database to another volume, and the service steps it
 * shares with the page: stopping the database with the packages that depend on it, the swap
 * file of the old volume, and the restart of the transfer logs. */
#ifndef TARN_METADATA_DATABASE_MOVE_H
#define TARN_METADATA_DATABASE_MOVE_H

#include "metadata_platform.h"

namespace metadata {

/* Stops the packages that depend on the database, then the database service. False when the
 * service did not stop (logged). */
bool stop_database();

/* Runs the move in a process detached from the request (its own session, no descriptor of the
 * request kept open) and returns at once. The progress task must exist already; the move marks
 * it "ready" with its result on every path. False when no process could be started. */
bool spawn_database_move(const MovePlan &plan);

/* The move itself, in the calling process. On a failure after the database was stopped, it is
 * put back on its old volume and started again. True when the database runs on the new volume. */
bool run_database_move(const MovePlan &plan);

} // namespace metadata

#endif
