// TARNDnsStaticSet: the static name-server file, then the name-server mode.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>

#include "arg_check.h"
#include "dns_static.h"
#include "file_rewrite.h"
#include "str_nothrow.h"
#include "tarnsdk/dns.h"
#include "tarnsdk/file.h"

namespace {

// Owner read-write and others read-only, used only when the file does not exist yet.
constexpr mode_t kNewFileMode = 0644;

bool is_ip_address(const char *szServer) {
    // An in6_addr is large enough for either an IPv4 or an IPv6 result, so one buffer serves both
    // parses; only numeric addresses pass, not host names.
    in6_addr address{};
    return inet_pton(AF_INET, szServer, &address) == 1 ||
           inet_pton(AF_INET6, szServer, &address) == 1;
}

bool all_addresses(const char *const *rgszServer, int nServer) {
    // Checking stops at the first null or non-address entry, and all of it happens before the file
    // is touched.
    for (int i = 0; i < nServer; ++i) {
        if (TLIBC_ARG_INVALID(((void *)0) != rgszServer[i] && is_ip_address(rgszServer[i]),
                              rgszServer[i])) {
            return false;
        }
    }
    return true;
}

/* Replaces the whole file in one step, keeping owner and mode, or creates it. */
bool replace_contents(const char *szFile, const std::string &contents) {
    // An existing file is rewritten through FileRewrite and a missing one is created with
    // kNewFileMode; any other start failure gives false.
    tarnsdk::FileRewrite rewrite(TLIBC_ERR_READ);
    switch (rewrite.open(szFile)) {
    case tarnsdk::RewriteStart::Ready:
        return rewrite.write(contents) && rewrite.commit();
    case tarnsdk::RewriteStart::Missing:
        return tarnsdk::create_file(szFile, contents, kNewFileMode);
    case tarnsdk::RewriteStart::Failed:
        break;
    }
    return false;
}

} // namespace

namespace tarnsdk {

int dns_write_static_at(const char *szFile, const char *const *rgszServer, int nServer) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != rgszServer, rgszServer) ||
        TLIBC_ARG_INVALID(0 < nServer, nServer) || !all_addresses(rgszServer, nServer)) {
        return -1;
    }
    // The contents are built in memory first, one line per server in the given order, so the file
    // is replaced once with the whole list.
    return no_throw(-1, [&] {
        std::string contents;
        for (int i = 0; i < nServer; ++i) {
            contents.append("nameserver\t").append(rgszServer[i]).append("\n");
        }
        return replace_contents(szFile, contents) ? 0 : -1;
    });
}

} // namespace tarnsdk

extern "C" int TARNDnsStaticSet(const char *const *rgszServer, int nServer) {
    // The mode setting changes only after the file is written, so a rejected list leaves both
    // unchanged; the result is that of setting the mode.
    if (tarnsdk::dns_write_static_at(TARN_DNS_STATIC_CONF, rgszServer, nServer) != 0) {
        return -1;
    }
    return TLIBCINFOSetKeyValue(TARN_DNS_MODE_KEY, TARN_DNS_MODE_STATIC);
}
