/* The appliance's own tools: programs of this build that stand in for the appliance's tools
   and replace the BusyBox applets of the same name. */
#ifndef TARNSIM_APPLIANCE_TOOLS_H
#define TARNSIM_APPLIANCE_TOOLS_H

#include <string>
#include <string_view>

namespace tarnsim {

/* Whether BusyBox must leave this command name to an appliance tool. */
bool is_appliance_tool(std::string_view commandName);

/* Copies each built tool from binDir to its appliance path unless the caller put a file
   there. A tool that is not built is left out: the appliance then lacks it. */
void install_appliance_tools(int rootFd, const std::string &binDir);

} // namespace tarnsim

#endif
