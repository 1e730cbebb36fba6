#include "appliance_init.h"

#include <algorithm>

#include "appliance_kernel.h"
#include "command_exec.h"
#include "mounts.h"
#include "proc_tree.h"
#include "process_run.h"
#include "process_title.h"
#include "root_layout.h"
#include "sim_error.h"
#include "volumes.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnsim {
namespace {

void mount_libraries(int rootFd, const SelfPaths &self) {
    for (const std::string &dir : host_library_dirs()) {
        bind_mount(dir, rootFd, dir, true);
    }
    /* At its own path, so the RPATHs of the project's programs keep working. */
    if (!self.libDir.empty()) {
        bind_mount(self.libDir, rootFd, self.libDir, true);
    }
}

void mount_devices(int rootFd, const AppliancePlan &plan) {
    for (const char *device : kHostDevices) {
        bind_mount(device, rootFd, device, false);
    }
    for (std::size_t i = 0; i < plan.loopDevices.size(); ++i) {
        bind_mount(plan.loopDevices[i], rootFd, plan.options.images[i].device, false);
    }
}

void mount_binds(int rootFd, const std::vector<BindOptions> &binds) {
    for (const BindOptions &bind : binds) {
        bind_mount(bind.host, rootFd, bind.path, bind.readOnly);
    }
}

/* Reaps whatever ends (orphans are re-parented to process 1) until the command itself ends. */
int wait_for_command(pid_t command) {
    for (;;) {
        int status = 0;
        pid_t pid = ::waitpid(-1, &status, 0);
        if (pid == command) {
            return exit_code_of(status);
        }
        if (pid < 0 && errno != EINTR) {
            throw_errno("waitpid");
        }
    }
}

/* Background processes the command left behind end with it, as on a power-off; afterwards
   nothing writes to the volumes any more. Only process 1 of the run's own namespace may do
   this: there, kill(-1) reaches the run's processes and nothing else. */
void end_leftover_processes() {
    if (::getpid() != 1) {
        throw SimError("refusing to end leftover processes outside the appliance");
    }
    ::kill(-1, SIGKILL);
    while (::waitpid(-1, nullptr, 0) >= 0 || errno == EINTR) {
    }
}

int run(const AppliancePlan &plan) {
    if (::getpid() != 1) {
        throw SimError("the appliance has no process id namespace of its own");
    }
    enter_private_namespaces();
    RootDir root = plan.root.reopen();
    mount_libraries(root.fd(), plan.self);
    mount_devices(root.fd(), plan);
    mount_proc_tree(root.fd(), plan.options.procEntries);
    // A /proc/mtd given by the caller (an odd kernel table) stands instead of the layout's.
    if (std::none_of(plan.options.procEntries.begin(), plan.options.procEntries.end(),
                     [](const ProcEntry &entry) { return entry.relative == "mtd"; })) {
        write_proc_mtd(root.fd());
    }
    std::vector<MountedVolume> volumes = mount_volumes(root.fd(), plan.options.volumes);
    mount_binds(root.fd(), plan.options.binds);

    std::vector<std::string> env = appliance_kernel_env(plan.self);
    env.insert(env.end(), plan.options.env.begin(), plan.options.env.end());
    CommandLine command(plan.options.command, env, plan.options.cwd);
    pid_t pid = ::fork();
    if (pid < 0) {
        throw_errno("fork");
    }
    if (pid == 0) {
        command.exec_in_root(root.fd());
    }
    int status = wait_for_command(pid);
    end_leftover_processes();
    for (const MountedVolume &volume : volumes) {
        volume.copy_back(root.fd());
    }
    return status;
}

} // namespace

void run_appliance_init(const AppliancePlan &plan) noexcept {
    set_process_title(plan.processArgs, "init");
    int status = kSetupFailedStatus;
    try {
        status = run(plan);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tarnsim: %s\n", error.what());
    }
    std::fflush(stderr);
    _exit(status);
}

} // namespace tarnsim
