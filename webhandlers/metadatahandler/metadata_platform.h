/* What the metadata store page needs from the rest of the appliance: the database service, the
 * shares and their volumes, the settings keys, and the background move with its progress task.
 * The handler works only through this interface. */
#ifndef TARN_METADATA_PLATFORM_H
#define TARN_METADATA_PLATFORM_H

#include <cstdint>
#include <string>
#include <vector>

namespace metadata {

struct ShareRecord {
    std::string name;
    std::string path;   /* the share's volume path */
    bool indexed;       /* flag bit 5 of the share record */
    std::string volume; /* parsed volume root of the path; empty when the path cannot be parsed */
};

enum class MoveTask { None, Ready, Running };

/* One move as decided by the page: where to, and whether to load the database found there. */
struct MovePlan {
    std::string volume;
    std::string share;
    bool keepExisting;
    bool serviceWasRunning;
    std::string currentVolume;
};

class MetadataPlatform {
  public:
    virtual ~MetadataPlatform() = default;

    virtual bool ServiceRunning() = 0;
    /* The volume the database service is set on (empty when none); false when unreadable. */
    virtual bool ServiceVolume(std::string &volume) = 0;
    /* Every share in database order, read under the share database lock. */
    virtual bool ListShares(std::vector<ShareRecord> &shares) = 0;
    /* The share on a volume; false with notFound when there is none. */
    virtual bool ShareOfVolume(const std::string &volume, std::string &share, bool &notFound) = 0;
    virtual bool ShareExists(const std::string &share, std::string &volume) = 0;
    virtual bool VolumeUsable(const std::string &volume, bool &usable) = 0;
    virtual bool DatabaseFound(const std::string &share) = 0;
    virtual bool HasFreeSizeForStore(const std::string &volume) = 0;
    virtual std::uint64_t AvailableBytes(const std::string &volume) = 0;
    virtual bool VolumeUuid(const std::string &volume, std::string &uuid) = 0;
    virtual bool SetIndexed(const std::string &share, bool indexed) = 0;
    virtual bool CleanOffline() = 0;

    /* Settings keys of "/etc/tarninfo.conf". */
    virtual bool GetSetting(const std::string &key, std::string &value) = 0;
    virtual bool SetSetting(const std::string &key, const std::string &value) = 0;

    /* The progress task "metadata" of "@system". */
    virtual MoveTask MoveTaskState() = 0;
    virtual void RemoveMoveTask() = 0;
    /* Creates the task as "not_ready" and starts the move in the background, detached from the
     * request; the task ends "ready" on every path. False when nothing was started. */
    virtual bool StartMove(const MovePlan &plan) = 0;
    virtual bool StopService() = 0;
    /* Names of the running packages that depend on the database; false when the package
     * manager cannot be used. */
    virtual bool DependentPackages(std::vector<std::string> &names) = 0;
    virtual bool DatabaseProcessRuns() = 0;
};

} // namespace metadata

#endif
