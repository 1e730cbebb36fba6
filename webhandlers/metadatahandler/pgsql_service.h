/* The metadata database service of the appliance: where it lives (its service setting in
 * "/usr/tarn/etc/service.conf"), putting it on another volume, and its start script. The data
 * directory is "<volume>/@sharebin/@database/pgsql" unless the service is linked to an existing
 * directory. */
#ifndef TARN_METADATA_PGSQL_SERVICE_H
#define TARN_METADATA_PGSQL_SERVICE_H

#include <string>

namespace metadata {

inline constexpr const char *kServiceConf = "/usr/tarn/etc/service.conf";
/* File-system UUIDs of the volumes, keyed by volume path. */
inline constexpr const char *kVolumeUuidMap = "/usr/tarn/etc/volume_uuid.map";
inline constexpr int kUuidBytes = 256;

/* "<volume>/@sharebin", the bin directory of the shares on a volume. */
std::string share_bin_path(const std::string &volume);
/* "<bin>/@database/pgsql", the database directory under a share bin directory. */
std::string pgsql_dir_under(const std::string &binPath);

/* The volume the service is set on, empty when none; false when the setting is unreadable. */
bool pgsql_service_volume(std::string &volume);
/* The data directory the service starts with, empty when none. */
std::string pgsql_service_data_dir();
/* Links the service to an existing database directory: the next set keeps what is there. */
bool pgsql_service_link_set(const std::string &dataDir);
/* Puts the stopped service on a volume. Unless it is linked, the current data directory is
 * copied there first (replacing a database found there), or a new empty one is made when the
 * service had none; a copy that fails is removed and the setting is left as it was.
 * -1 with the error record set. */
int pgsql_service_set(const std::string &volume);
/* Puts the setting back as it was before a move that failed: volume, data directory, no link. */
bool pgsql_service_restore(const std::string &volume, const std::string &dataDir);

} // namespace metadata

#endif
