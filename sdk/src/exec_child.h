/* What every child of the process helpers does right after fork(). */
#ifndef TARNSDK_EXEC_CHILD_H
#define TARNSDK_EXEC_CHILD_H

namespace tarnsdk {

/* Puts standard input, output and error on "/dev/null", so that a child never reads from or
 * writes to the caller's terminal. A missing "/dev/null" leaves the streams as they are. */
void child_streams_to_null() noexcept;

/* Leaves the caller's lock files, session and working directory behind: the child must not
 * hold the caller's locks, receive its terminal's signals or keep a volume busy. */
void child_detach_from_caller() noexcept;

} // namespace tarnsdk

#endif
