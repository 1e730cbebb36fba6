/* The one rewrite procedure of settings files: the target is copied line by line into a
 * temporary file beside it, changed on the way, given the target's owner, group and mode,
 * forced to disk and renamed over the target, and the directory is synced so that the rename
 * survives a power cut. Until commit() succeeds the target is untouched, and every failure
 * removes the temporary file. Used by the key=value writers and the sectioned-file writers. */
#ifndef TARNSDK_FILE_REWRITE_H
#define TARNSDK_FILE_REWRITE_H

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "file_line_reader.h"
#include "file_stream.h"
#include "file_temp.h"
#include "tarnsdk/error.h"

namespace tarnsdk {

enum class RewriteStart {
    Ready,   /* target open, temporary file created */
    Missing, /* the target does not exist (nothing recorded): the caller may create it */
    Failed,  /* error code recorded */
};

class FileRewrite {
  public:
    /* readErrorCode: the code recorded when reading the target fails (it differs between the
     * line editors and the key writers). */
    explicit FileRewrite(int readErrorCode) : readErrorCode_(readErrorCode) {}

    /* Opens the target and creates the temporary file. Only a target that does not exist
     * counts as missing: one that exists but cannot be read is an error (code 0x0900), so that
     * no caller ever replaces a file it could not read. A directory: code 0x0900. */
    RewriteStart open(const char *szTarget);
    /* As open() for a target that must exist: a missing one is recorded as an open failure. */
    bool open_existing(const char *szTarget);

    /* Reading the target. */
    bool next_line() { return reader_.next(); }
    std::string_view text() const { return reader_.text(); }
    /* Call when next_line() returned false: false (read error code recorded) unless the whole
     * target was read. */
    bool read_to_end();
    /* Reads the target again from its first line (for edits that need two passes). */
    bool restart();

    /* Writing the temporary file; false with code 0x0B00 on failure. */
    bool write(std::string_view bytes);
    bool copy_line() { return write(reader_.raw()); }
    /* Ends an unterminated last line with "\n" so that the next write starts a line. */
    bool start_line();
    /* Writes text and "\n" as a line of its own. */
    bool write_line(std::string_view text);

    /* Flush, owner, group and mode (with set-id and sticky bits), fsync, rename over the
     * target (code 0x2800 on failure), sync of the directory. */
    bool commit();

  private:
    int readErrorCode_;
    std::string target_;
    struct stat status_ {};
    UniqueFile input_;
    LineReader reader_;
    TempFile temp_;
    UniqueFile output_;
    bool atLineStart_ = true;
};

/* Creates a file that did not exist with the given contents, in one step (temporary file and
 * rename). The mode is 0666 less the umask, or exactMode when given. Codes: 0x0900 when the
 * file cannot be created, 0x0B00 for write, flush, sync or close failures, 0x2800 rename. */
bool create_file(const char *szPath, std::string_view contents,
                 std::optional<mode_t> exactMode = std::nullopt);

/* Replaces the target with the contents through a temporary file of a fixed name (created or
 * emptied; a link there is not followed), which gets the target's owner, group and mode when
 * the target exists (else 0644 less the umask), is synced and renamed over the target. The
 * temporary file is removed on failure. Codes: 0x2700 when the target cannot be examined,
 * 0x0900 open, 0x0B00 write or sync, 0x2800 rename. */
bool replace_through_named_temp(const char *szTemp, const char *szTarget,
                                std::string_view contents);

/* Forces a directory entry change (rename, creation) of the path to disk; best effort. */
void sync_parent_directory(const std::string &path) noexcept;

/* Drops every line of an opened rewrite that the predicate selects and copies the others.
 * Returns the number dropped after committing; 0 with code 0x2000 and the target untouched when
 * none was selected; -1 on error. */
template <typename Selects> int drop_lines(FileRewrite &rewrite, Selects selects) {
    int dropped = 0;
    while (rewrite.next_line()) {
        if (selects(rewrite.text())) {
            ++dropped;
        } else if (!rewrite.copy_line()) {
            return -1;
        }
    }
    if (!rewrite.read_to_end()) {
        return -1;
    }
    if (dropped == 0) {
        TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
        return 0;
    }
    return rewrite.commit() ? dropped : -1;
}

} // namespace tarnsdk

#endif
