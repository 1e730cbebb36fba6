// TLIBCPs, TLIBCIsProcAlive and TLIBCProcPsGrep: processes found by name in the listing.
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "arg_check.h"
#include "file_temp.h"
#include "proc_ps_filter.h"
#include "proc_ps_listing.h"
#include "str_nothrow.h"
#include "tarnsdk/exec.h"

// Returns the number of matching lines, which can exceed cPids; only the first cPids ids are
// stored. pPids may be null only when cPids is 0.
extern "C" int TLIBCPs(const char *szName, int *pPids, int cPids) {
    if (TLIBC_ARG_INVALID(((void *)0) != szName, szName) || TLIBC_ARG_INVALID(0 <= cPids, cPids) ||
        TLIBC_ARG_INVALID(((void *)0) != pPids || 0 == cPids, cPids)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        char path[64];
        // The name depends on the process id, so two callers in different processes do not share a
        // listing file.
        snprintf(path, sizeof(path), "/tmp/tempTLIBCPs%u", static_cast<unsigned>(getpid()));
        // A link planted under this predictable name must not redirect the listing.
        tarnsdk::UniqueFd fd(open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) {
            TLIBC_ERR_SET(TLIBC_ERR_READ);
            return -1;
        }
        tarnsdk::TempFile listing(std::move(fd), path);
        if (!tarnsdk::ps_listing_write("-Iwww", listing.fd())) {
            TLIBC_ERR_SET(TLIBC_ERR_CHILD);
            return -1;
        }
        const std::string_view name(szName);
        int count = 0;
        // The callback always returns true, so the whole listing is read and count covers every
        // match.
        bool read = tarnsdk::ps_listing_read(listing.fd(), [&](std::string_view line) {
            if (tarnsdk::ps_line_counts(line, name)) {
                if (count < cPids) {
                    // A line with no leading digits stores 0.
                    pPids[count] = tarnsdk::ps_line_pid(line);
                }
                ++count;
            }
            return true;
        });
        // A read failure gives -1 even after some matches were counted.
        if (!read) {
            TLIBC_ERR_SET(TLIBC_ERR_READ);
            return -1;
        }
        return count;
    });
}

extern "C" int TLIBCIsProcAlive(const char *szName) {
    if (TLIBC_ARG_INVALID(((void *)0) != szName, szName)) {
        return 0;
    }
    // With no buffer only the count is taken; -1 from an error reads as "not alive".
    return TLIBCPs(szName, nullptr, 0) > 0 ? 1 : 0;
}

extern "C" int TLIBCProcPsGrep(const char *szName) {
    if (TLIBC_ARG_INVALID(((void *)0) != szName, szName)) {
        return 0;
    }
    // Every failure returns 0, the same answer as "not found".
    return tarnsdk::no_throw(0, [&] {
        // A unique name is created from the template, unlike the fixed per-process name of
        // TLIBCPs.
        char path[] = "/tmp/tempTLIBCPsGrepXXXXXX";
        tarnsdk::UniqueFd fd(tarnsdk::create_unique_file(path, 0600));
        if (!fd) {
            TLIBC_ERR_SET(TLIBC_ERR_READ);
            return 0;
        }
        tarnsdk::TempFile listing(std::move(fd), path);
        if (!tarnsdk::ps_listing_write("-I", listing.fd())) {
            TLIBC_ERR_SET(TLIBC_ERR_CHILD);
            return 0;
        }
        const std::string_view name(szName);
        bool found = false;
        // Only the first selected line matters: the callback returns false there, ending the read.
        // A read failure leaves found false.
        tarnsdk::ps_listing_read(listing.fd(), [&](std::string_view line) {
            if (!tarnsdk::ps_grep_line_selected(line, name)) {
                return true;
            }
            // If the name first appears after byte 1023 of that line, the answer is 0 even though
            // the line was selected.
            found = tarnsdk::ps_grep_line_has_name(line, name);
            return false;
        });
        return found ? 1 : 0;
    });
}
