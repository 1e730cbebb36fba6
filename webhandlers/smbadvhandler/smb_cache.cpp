#include "smb_cache.h"

#include <unistd.h>

#include <string>

namespace smbadv {

namespace {

// "/tmp/gencacche.tdb" is the name earlier releases cleared; the server's general cache is
// "/tmp/gencache.tdb", so both go.
constexpr const char *kCacheDatabases[] = {
    "/var/run/idmap_cache.tdb", "/var/run/share_info.tdb",
    "/var/run/registry.tdb",    "/tmp/connections.tdb",
    "/tmp/gencacche.tdb",       "/tmp/gencache.tdb",
    "/tmp/gencache_notran.tdb", "/var/run/netsamlogon_cache.tdb",
};

void remove_if_present(const std::string &path) {
    if (access(path.c_str(), F_OK) == 0) {
        unlink(path.c_str());
    }
}

} // namespace

void clear_smb_caches() {
    for (const char *database : kCacheDatabases) {
        remove_if_present(database);
        remove_if_present(std::string(database) + ".bkp");
    }
}

} // namespace smbadv
