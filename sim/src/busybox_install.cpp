/*
 * Installs BusyBox into the appliance root. It copies the host binary to /bin/busybox, asks that
 * same host binary for the full path of each applet, and links each path to /bin/busybox unless
 * is_appliance_tool claims its name.
 */
#include "busybox_install.h"

#include "appliance_tools.h"
#include "in_root.h"
#include "process_run.h"
#include "sim_error.h"

#include <sstream>
#include <string>

namespace tarnsim {
namespace {

/* Debian's busybox-static. */
constexpr const char *kHostBusybox = "/bin/busybox";
constexpr const char *kApplianceBusybox = "/bin/busybox";

} // namespace

void install_busybox(int rootFd) {
    copy_host_file_in_root(rootFd, kHostBusybox, kApplianceBusybox, 0755);
    ProcessResult list = run_process({kHostBusybox, "--list-full"});
    if (list.status != 0) {
        throw SimError(std::string("cannot list the applets of ") + kHostBusybox + ": " + list.err);
    }
    std::istringstream lines(list.out);
    std::string applet; /* e.g. "usr/bin/awk" */
    while (std::getline(lines, applet)) {
        // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole line is the
        // name; "usr/bin/awk" gives "awk".
        std::string name = applet.substr(applet.find_last_of('/') + 1);
        if (!applet.empty() && !is_appliance_tool(name)) {
            create_symlink_in_root(rootFd, "/" + applet, kApplianceBusybox);
        }
    }
}

} // namespace tarnsim
