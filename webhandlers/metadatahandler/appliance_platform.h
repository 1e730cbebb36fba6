/* The metadata store page on the appliance itself: the share store, mounted volumes, the
 * settings files, the database service and the file-backed progress task. */
#ifndef TARN_METADATA_APPLIANCE_PLATFORM_H
#define TARN_METADATA_APPLIANCE_PLATFORM_H

#include "metadata_platform.h"

namespace metadata {

class AppliancePlatform : public MetadataPlatform {
  public:
    bool ServiceRunning() override;
    bool ServiceVolume(std::string &volume) override;
    bool ListShares(std::vector<ShareRecord> &shares) override;
    bool ShareOfVolume(const std::string &volume, std::string &share, bool &notFound) override;
    bool ShareExists(const std::string &share, std::string &volume) override;
    bool VolumeUsable(const std::string &volume, bool &usable) override;
    bool DatabaseFound(const std::string &share) override;
    bool HasFreeSizeForStore(const std::string &volume) override;
    std::uint64_t AvailableBytes(const std::string &volume) override;
    bool VolumeUuid(const std::string &volume, std::string &uuid) override;
    bool SetIndexed(const std::string &share, bool indexed) override;
    bool CleanOffline() override;
    bool GetSetting(const std::string &key, std::string &value) override;
    bool SetSetting(const std::string &key, const std::string &value) override;
    MoveTask MoveTaskState() override;
    void RemoveMoveTask() override;
    bool StartMove(const MovePlan &plan) override;
    bool StopService() override;
    /* Packages are directories of "/usr/tarn/pkg" with an "INFO" file whose "flags" (hexadecimal)
     * carry 0x10 for a package that uses the database; one runs while the process of
     * "/var/run/pkg/<name>.pid" lives. */
    bool DependentPackages(std::vector<std::string> &names) override;
    bool DatabaseProcessRuns() override;
};

} // namespace metadata

#endif
