// Periodic jobs of old releases that the new release must not run: the database vacuum and the
// removal of the web pages in the log folder.
//
// The jobs are dropped by a line filter in this process rather than by "grep -v" into /tmp and
// "mv" back: a grep that cannot read the crontab would have emptied it, and a move across file
// systems rewrites the crontab in place. Here the crontab is replaced in one rename, with its
// owner and mode, and a crontab that cannot be read is left as it is.
#include <regex.h>

#include "file_rewrite.h"
#include "tarnsdk/error.h"
#include "updater_lib.h"

namespace {

constexpr const char *kCrontab = "/etc/crontab";
// Basic regular expressions, as grep reads them.
constexpr const char *kVacuumJob = "vacuumdb";
constexpr const char *kLogPagesJob = "/bin/rm -f /var/log/\\*.html";

enum class FilterOutcome {
    Done,          // the matching lines are gone, or there were none
    FilterFailed,  // the crontab could not be read or the new one written: nothing changed
    ReplaceFailed, // the new crontab could not take the old one's place: nothing changed
};

class BasicRegex {
  public:
    explicit BasicRegex(const char *szPattern)
        : compiled_(regcomp(&regex_, szPattern, REG_NOSUB) == 0) {}
    ~BasicRegex() {
        if (compiled_) {
            regfree(&regex_);
        }
    }
    BasicRegex(const BasicRegex &) = delete;
    BasicRegex &operator=(const BasicRegex &) = delete;

    bool compiled() const { return compiled_; }
    bool matches(const char *szLine) const { return regexec(&regex_, szLine, 0, nullptr, 0) == 0; }

  private:
    regex_t regex_{};
    bool compiled_;
};

FilterOutcome remove_lines_matching(const char *szPattern) {
    BasicRegex pattern(szPattern);
    if (!pattern.compiled()) {
        return FilterOutcome::FilterFailed;
    }
    tarnsdk::FileRewrite rewrite(TLIBC_ERR_READ);
    switch (rewrite.open(kCrontab)) {
    case tarnsdk::RewriteStart::Missing:
        return FilterOutcome::Done;
    case tarnsdk::RewriteStart::Failed:
        return FilterOutcome::FilterFailed;
    case tarnsdk::RewriteStart::Ready:
        break;
    }
    bool removed = false;
    while (rewrite.next_line()) {
        if (pattern.matches(rewrite.text().data())) {
            removed = true;
        } else if (!rewrite.copy_line()) {
            return FilterOutcome::FilterFailed;
        }
    }
    if (!rewrite.read_to_end()) {
        return FilterOutcome::FilterFailed;
    }
    if (!removed) {
        return FilterOutcome::Done; // the crontab stays as it is
    }
    return rewrite.commit() ? FilterOutcome::Done : FilterOutcome::ReplaceFailed;
}

} // namespace

extern "C" int UpdateCrondConf(void) {
    if (remove_lines_matching(kVacuumJob) != FilterOutcome::Done) {
        TLIBC_LOG_ERR("Failed to remove vacuumdb from crontab.");
    }
    switch (remove_lines_matching(kLogPagesJob)) {
    case FilterOutcome::FilterFailed:
        TLIBC_LOG_ERR("Failed to remove \"rm -f /var/log/\\*.html\" from crontab.");
        break;
    case FilterOutcome::ReplaceFailed:
        TLIBC_LOG_ERR("Failed to remove \"rm -f /var/log/*.html\" from crontab.");
        break;
    case FilterOutcome::Done:
        break;
    }
    TLIBC_LOG_ERR("%s", __func__);
    return 0;
}
