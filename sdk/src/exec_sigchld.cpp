// Temporary SIGCHLD dispositions of the waiting process helpers.
#include "exec_sigchld.h"

namespace tarnsdk {

SigchldScope::SigchldScope() noexcept {
    if (sigaction(SIGCHLD, nullptr, &saved_) != 0) {
        return;
    }
    bool handled = (saved_.sa_flags & SA_SIGINFO) != 0 || saved_.sa_handler != SIG_IGN;
    if (handled && (saved_.sa_flags & SA_NOCLDWAIT) == 0) {
        return;
    }
    // Ignoring SIGCHLD reaps children just like SA_NOCLDWAIT does; the default action ignores
    // the signal too but keeps the child for wait().
    struct sigaction waitable = saved_;
    waitable.sa_flags &= ~SA_NOCLDWAIT;
    if (!handled) {
        waitable.sa_handler = SIG_DFL;
    }
    changed_ = sigaction(SIGCHLD, &waitable, nullptr) == 0;
}

SigchldScope::SigchldScope(void (*handler)(int)) noexcept {
    struct sigaction notify {};
    notify.sa_handler = handler;
    sigemptyset(&notify.sa_mask);
    notify.sa_flags = 0;
    changed_ = sigaction(SIGCHLD, &notify, &saved_) == 0;
}

SigchldScope::~SigchldScope() {
    if (changed_) {
        sigaction(SIGCHLD, &saved_, nullptr);
    }
}

} // namespace tarnsdk
