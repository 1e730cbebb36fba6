/* SIGCHLD disposition held for the length of one call and restored afterwards. */
#ifndef TARNSDK_EXEC_SIGCHLD_H
#define TARNSDK_EXEC_SIGCHLD_H

#include <csignal>

namespace tarnsdk {

class SigchldScope {
  public:
    /* Makes the children of this call waitable: a caller that has the kernel reap its children
     * (SIG_IGN or SA_NOCLDWAIT) would otherwise make every wait fail and lose the status. */
    SigchldScope() noexcept;
    /* Runs the handler (no flags) on SIGCHLD. */
    explicit SigchldScope(void (*handler)(int)) noexcept;
    SigchldScope(const SigchldScope &) = delete;
    SigchldScope &operator=(const SigchldScope &) = delete;
    ~SigchldScope();

  private:
    struct sigaction saved_ {};
    bool changed_ = false;
};

} // namespace tarnsdk

#endif
