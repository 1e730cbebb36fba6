/* A grandchild that the caller never has to wait for. */
#ifndef TARNSDK_PROC_FORK_DETACHED_H
#define TARNSDK_PROC_FORK_DETACHED_H

namespace tarnsdk {

/* Forks twice: the intermediate child forks the grandchild and ends at once, so init adopts
 * the grandchild and no zombie is left behind. Returns 0 in the grandchild (its standard
 * streams on "/dev/null"); in the caller, once the intermediate child is reaped, 1, or -1 when
 * the second fork failed (code 0x2A00); -1 without a code when the first fork failed. */
int fork_detached_grandchild() noexcept;

} // namespace tarnsdk

#endif
