/*
 * Keeps a fixed table of ten tools, each pairing an appliance command name with a program of the
 * build and the path where the appliance keeps it. is_appliance_tool checks a name against the
 * command column only. install_appliance_tools copies each program that is executable in binDir
 * into the root at its path with mode 0755, and skips the others silently.
 */
#include "appliance_tools.h"

#include "in_root.h"

#include <algorithm>
#include <array>
#include <unistd.h>

namespace tarnsim {
namespace {

struct ApplianceTool {
    std::string_view command; /* name on the appliance, also the BusyBox applet it replaces */
    std::string_view program; /* program in the build's bin directory */
    std::string_view path;    /* where the appliance keeps it */
};

constexpr std::array<ApplianceTool, 10> kApplianceTools = {{
    {"ps", "sim_ps", "/bin/ps"},
    {"get_key_value", "get_key_value", "/bin/get_key_value"},
    {"flash_erase", "sim_flash_erase", "/usr/tarn/bin/flash_erase"},
    {"nandwrite", "sim_nandwrite", "/usr/tarn/bin/nandwrite"},
    {"nanddump", "sim_nanddump", "/usr/tarn/bin/nanddump"},
    {"cksum", "sim_cksum", "/usr/bin/cksum"},
    {"sfdisk", "sim_sfdisk", "/sbin/sfdisk"},
    {"xz", "sim_xz", "/usr/bin/xz"},
    {"mount", "sim_mount", "/bin/mount"},
    {"crond", "sim_crond", "/usr/sbin/crond"},
}};

} // namespace

// Exact, case-sensitive match; for example, ps matches, but ps.sh and PS do not.
bool is_appliance_tool(std::string_view commandName) {
    return std::any_of(kApplianceTools.begin(), kApplianceTools.end(),
                       [&](const ApplianceTool &tool) { return tool.command == commandName; });
}

void install_appliance_tools(int rootFd, const std::string &binDir) {
    for (const ApplianceTool &tool : kApplianceTools) {
        std::string program = binDir + "/" + std::string(tool.program);
        // access checks the host path with the process's real user and group ids.
        if (::access(program.c_str(), X_OK) == 0) {
            copy_host_file_in_root(rootFd, program, std::string(tool.path), 0755);
        }
    }
}

} // namespace tarnsim
