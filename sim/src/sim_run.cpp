#include "sim_run.h"

#include "appliance_init.h"
#include "loop_device.h"
#include "root_dir.h"
#include "root_layout.h"
#include "self_paths.h"
#include "sim_error.h"
#include "syslog_capture.h"
#include "unique_fd.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnsim {
namespace {

/* Default capture file: beside the root, named after it. */
std::string default_syslog_file(const RootDir &root) {
    std::filesystem::path path(root.path());
    return (path.parent_path() / (path.filename().string() + ".syslog")).string();
}

int wait_exit_code(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw_errno("waitpid");
        }
    }
    if (!WIFEXITED(status)) {
        throw SimError("the appliance's process 1 died from signal " +
                       std::to_string(WTERMSIG(status)));
    }
    return WEXITSTATUS(status);
}

/* While it exists, children are made in a new process id namespace. tarnsim itself must make
   its later children in its own namespace again: the new one accepts no process once its
   process 1 has ended (the sanitizers' leak checker starts one at exit). */
class NewPidNamespaceForChildren {
  public:
    NewPidNamespaceForChildren() : own_(::open("/proc/self/ns/pid", O_RDONLY | O_CLOEXEC)) {
        if (!own_) {
            throw_errno("cannot open the own process id namespace");
        }
        if (::unshare(CLONE_NEWPID) != 0) {
            throw_errno("cannot create a process id namespace");
        }
    }
    ~NewPidNamespaceForChildren() {
        if (::setns(own_.get(), CLONE_NEWPID) != 0) {
            std::perror("tarnsim: cannot return to the own process id namespace");
        }
    }
    NewPidNamespaceForChildren(const NewPidNamespaceForChildren &) = delete;
    NewPidNamespaceForChildren &operator=(const NewPidNamespaceForChildren &) = delete;

  private:
    tarnsdk::UniqueFd own_;
};

pid_t start_appliance_init(const AppliancePlan &plan) {
    NewPidNamespaceForChildren scope;
    pid_t pid = ::fork();
    if (pid < 0) {
        throw_errno("fork");
    }
    if (pid == 0) {
        run_appliance_init(plan);
    }
    return pid;
}

/* Runs process 1 of the appliance and relays /dev/log until it ends. */
int run_appliance(const AppliancePlan &plan, SyslogCapture &capture) {
    pid_t pid = start_appliance_init(plan);
    /* Through syscall(): this C library's <sys/pidfd.h> lacks C linkage for C++. */
    tarnsdk::UniqueFd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    try {
        if (!pidFd) {
            throw_errno("pidfd_open");
        }
        capture.relay_until_exit(pidFd.get());
    } catch (...) {
        /* Without the relay the appliance could block on /dev/log: end it, report the error. */
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw;
    }
    return wait_exit_code(pid);
}

} // namespace

int run_sim(const SimOptions &options, std::span<char *> processArgs) {
    if (::geteuid() != 0) {
        throw SimError("must run as root (mount namespaces, chroot and loop devices)");
    }
    RootDir root = RootDir::open(options.root);
    SelfPaths self = locate_self();
    prepare_root(root.fd(), options, self);
    SyslogCapture capture(root.fd(),
                          options.syslog.empty() ? default_syslog_file(root) : options.syslog);
    std::vector<LoopDevice> loops;
    AppliancePlan plan{options, self, root, {}, processArgs};
    for (const ImageOptions &image : options.images) {
        loops.push_back(LoopDevice::attach(image.file));
        plan.loopDevices.push_back(loops.back().path());
    }
    return run_appliance(plan, capture);
}

} // namespace tarnsim
