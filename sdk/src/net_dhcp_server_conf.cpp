// TARNNetSetDhcpServerConfigFiles: the state and configuration files of one DHCP service.
#include <string>
#include <syslog.h>

#include "file_rewrite.h"
#include "net_conf_name.h"
#include "str_nothrow.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/net.h"

namespace {

// For example, interface "eth0", tag "lan" and suffix ".conf" give the prefix followed by
// "-eth0-lan.conf".
std::string server_file(const TARN_DHCP_SERVER_CONF &conf, const char *szSuffix) {
    return std::string(TARN_DHCP_SERVER_PREFIX) + "-" + conf.szInterface + "-" + conf.szTag +
           szSuffix;
}

// Every option line carries the tag, which ties it to the range set under that tag.
std::string option_line(const TARN_DHCP_SERVER_CONF &conf, const std::string &values) {
    return std::string("dhcp-option=tag:") + conf.szTag + "," + values + "\n";
}

// The domain line appears only when a domain is given, and the second DNS server is appended to
// the first only when it is not empty.
std::string configuration_text(const TARN_DHCP_SERVER_CONF &conf) {
    std::string text = std::string("interface=") + conf.szInterface + "\n";
    text += std::string("dhcp-range=set:") + conf.szTag + "," + conf.szRangeStart + "," +
            conf.szRangeEnd + "," + conf.szNetmask + "," + std::to_string(conf.leaseTime) + "\n";
    text += option_line(conf, std::string("option:router,") + conf.szRouter);
    if (conf.szDomain[0] != '\0') {
        text += option_line(conf, std::string("option:domain-search,") + conf.szDomain);
    }
    std::string servers = std::string("option:dns-server,") + conf.szDns1;
    if (conf.szDns2[0] != '\0') {
        servers += std::string(",") + conf.szDns2;
    }
    return text + option_line(conf, servers);
}

/* Every text the files carry ends within its field; names hold no path separators and values
 * no line breaks, so that no field can add a line or name another file. */
bool valid_conf(const TARN_DHCP_SERVER_CONF &c) {
    using tarnsdk::net_file_name;
    using tarnsdk::net_line_value;
    // Each text must end within its array. The interface and tag become part of file names, so
    // they are also kept free of separators and control characters.
    return net_file_name(c.szInterface, sizeof(c.szInterface)) &&
           net_file_name(c.szTag, sizeof(c.szTag)) &&
           net_line_value(c.szRangeStart, sizeof(c.szRangeStart)) &&
           net_line_value(c.szRangeEnd, sizeof(c.szRangeEnd)) &&
           net_line_value(c.szDomain, sizeof(c.szDomain)) &&
           net_line_value(c.szDns1, sizeof(c.szDns1)) &&
           net_line_value(c.szDns2, sizeof(c.szDns2)) &&
           net_line_value(c.szNetmask, sizeof(c.szNetmask)) &&
           net_line_value(c.szRouter, sizeof(c.szRouter));
}

/* Replaces the file's contents in one step (a temporary file beside it, renamed over it). */
bool write_whole(const std::string &path, const std::string &contents) {
    // The temporary name is fixed, ".tmp" beside the target, rather than unique.
    const std::string temp = path + ".tmp";
    return tarnsdk::replace_through_named_temp(temp.c_str(), path.c_str(), contents);
}

// Returns 1 on success and 0 on failure, the reverse of the -1 convention used elsewhere.
int write_server_files(const TARN_DHCP_SERVER_CONF &conf, int blEnable) {
    const char *const mkdirArgs[] = {"/bin/mkdir", "-p", TARN_DHCP_SERVER_DIR, nullptr};
    // The directory is created first; if that fails, neither file is written.
    if (TLIBCExecv("/bin/mkdir", mkdirArgs, 1) != 0) {
        syslog(LOG_ERR, "%s:%d Failed to mkdir [%s]", __FILE_NAME__, __LINE__,
               TARN_DHCP_SERVER_DIR);
        return 0;
    }
    const std::string state = server_file(conf, ".info");
    // The state file is written before the configuration, so disabling needs only this step.
    if (!write_whole(state, std::string("enable=\"") + (blEnable != 0 ? "yes" : "no") + "\"\n")) {
        syslog(LOG_ERR, "%s:%d Failed to open file [%s].", __FILE_NAME__, __LINE__, state.c_str());
        return 0;
    }
    // When disabled, only the state file changes, and an existing ".conf" file is left as it is.
    if (blEnable == 0) {
        return 1;
    }
    const std::string configuration = server_file(conf, ".conf");
    if (!write_whole(configuration, configuration_text(conf))) {
        syslog(LOG_ERR, "%s:%d Failed to open file [%s].", __FILE_NAME__, __LINE__,
               configuration.c_str());
        syslog(LOG_ERR, "%s:%d Failed to set config file of dhcp server [%s].", __FILE_NAME__,
               __LINE__, conf.szInterface);
        return 0;
    }
    return 1;
}

} // namespace

// A null or invalid configuration fails with 0 before any directory or file is touched.
extern "C" int TARNNetSetDhcpServerConfigFiles(const TARN_DHCP_SERVER_CONF *pConf, int blEnable) {
    if (pConf == nullptr || !valid_conf(*pConf)) {
        syslog(LOG_ERR, "%s:%d Bad parameters.", __FILE_NAME__, __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return 0;
    }
    return tarnsdk::no_throw(0, [&] { return write_server_files(*pConf, blEnable); });
}
