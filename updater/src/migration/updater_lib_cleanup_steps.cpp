// Clean-ups of every update: settings files that the new release no longer reads, and start
// scripts of packages that now start from their own folder.
#include <cerrno>
#include <glob.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tarnsdk/error.h"
#include "updater_lib.h"

namespace {

constexpr const char *kManUtilConf = "/usr/tarn/etc/manutil.conf";
constexpr const char *kOldPhpConf = "/usr/tarn/etc/php.ini";
constexpr const char *kOldRcScripts = "/usr/local/etc/rc.d/*.sh";
constexpr const char *kPackagesDir = "/var/packages";
constexpr size_t kScriptSuffixLength = 3; // ".sh"

/* 0 when the file is gone, also when it never existed; -1 with errno otherwise. */
int remove_if_present(const char *szPath) {
    return unlink(szPath) == 0 || errno == ENOENT ? 0 : -1;
}

/* The names a glob pattern matches, released with the owner. */
class GlobMatches {
  public:
    explicit GlobMatches(const char *szPattern) : result_(glob(szPattern, 0, nullptr, &matches_)) {}
    ~GlobMatches() { globfree(&matches_); }
    GlobMatches(const GlobMatches &) = delete;
    GlobMatches &operator=(const GlobMatches &) = delete;

    bool empty() const { return result_ != 0 || matches_.gl_pathc == 0; }
    size_t size() const { return empty() ? 0 : matches_.gl_pathc; }
    const char *operator[](size_t index) const { return matches_.gl_pathv[index]; }

  private:
    glob_t matches_{};
    int result_;
};

/* "/var/packages/<name>" for the start script "<dir>/<name>.sh". */
std::string package_dir_of(const std::string &script) {
    std::string name = script.substr(script.rfind('/') + 1);
    name.resize(name.size() - kScriptSuffixLength);
    return std::string(kPackagesDir) + "/" + name;
}

} // namespace

extern "C" int UpdateUnlinkManUtil(void) {
    int result = 0;
    if (remove_if_present(kManUtilConf) < 0) {
        TLIBC_LOG_ERR("Failed to update [%s], errno=%m", kManUtilConf);
        result = -1;
    }
    TLIBC_LOG_ERR("%s, err: %d", __func__, result);
    return result;
}

extern "C" int UpdateUnlinkOldPHPConf(void) {
    int result = 0;
    if (remove_if_present(kOldPhpConf) < 0) {
        TLIBC_LOG_ERR("Failed to remove /usr/tarn/etc/php.ini, errno=(%m)");
        result = -1;
    }
    TLIBC_LOG_ERR("%s, err: %d", __func__, result);
    return result;
}

// A package that is installed under "/var/packages" starts from there; its old start script
// would start it a second time.
extern "C" int UpdatePackageRcScripts(void) {
    GlobMatches scripts(kOldRcScripts);
    if (scripts.empty()) {
        return -1;
    }
    for (size_t i = 0; i < scripts.size(); ++i) {
        struct stat status {};
        if (stat(package_dir_of(scripts[i]).c_str(), &status) == 0) {
            unlink(scripts[i]);
        }
    }
    return 0;
}
