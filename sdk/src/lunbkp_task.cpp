// TARNLunBkpTaskGet: a job's section read under the shared LUN task lock.
#include "lunbkp_task.h"

#include "arg_check.h"
#include "conf_field.h"
#include "file_lock_table.h"
#include "section_hash.h"
#include "str_nothrow.h"
#include "szlist_block.h"
#include "tarnsdk/file.h"
#include "tarnsdk/section.h"

namespace {

// Passed as the wait argument of TLIBCFileLock.
constexpr int kLockSeconds = 5;
// The size with which the hash that receives the section is allocated.
constexpr int kHashSize = 1024;

/* A section without entries is still a job when its header is there. */
bool job_exists(const char *szConf, const char *szTask) {
    // Enumerating the section names tells an empty section apart from a missing one.
    tarnsdk::SzListOwner sections(TLIBCSzListAlloc(0));
    return sections.get() != nullptr && TLIBCFileEnumSection(szConf, sections.address()) >= 0 &&
           TLIBCSzListFind(sections.get(), szTask) >= 0;
}

} // namespace

namespace tarnsdk {

// Reads the job's section under a shared lock and fills pTask only when both fields fit. Returns
// 0, or -1 with pTask left unchanged.
int lunbkp_task_get_at(const char *szConf, const char *szTask, PTARN_LUNBKP_TASK pTask) {
    if (TLIBC_ARG_INVALID(((void *)0) != szConf, szConf) ||
        TLIBC_ARG_INVALID(((void *)0) != szTask, szTask) ||
        TLIBC_ARG_INVALID(((void *)0) != pTask, pTask)) {
        return -1;
    }
    return no_throw(-1, [&] {
        if (TLIBCFileLock(TLIBC_LOCK_LUNBKPTASK | TLIBC_LOCK_SH, kLockSeconds) != 0) {
            return -1;
        }
        // Created only after the lock is taken. On the success path, the explicit release decides
        // the result.
        FileLockHold hold(TLIBC_LOCK_LUNBKPTASK);
        PTLIBSZHASH pHash = TLIBCSzHashAlloc(kHashSize);
        if (pHash == nullptr) {
            return -1;
        }
        // The hash goes in by address, so the call may replace the pointer. It is handed to its
        // owner only afterwards, so the owner holds whatever pointer the call left.
        const int entries = TLIBCFileGetSection(szConf, szTask, &pHash);
        SzHashOwner hash(pHash);
        if (entries < 0) {
            return -1;
        }
        // Zero entries may mean an empty section or a missing one. Only a missing one is reported
        // as not found.
        if (entries == 0 && !job_exists(szConf, szTask)) {
            TLIBC_ERR_SET(TLIBC_ERR_SECTION_NOT_FOUND);
            return -1;
        }
        // Filled locally and copied out at the end, so a failed copy of either field never leaves
        // pTask half written.
        TARN_LUNBKP_TASK task{};
        if (!copy_field(TLIBCSzHashGetValue(hash.get(), "bkp_server"), task.szBkpServer,
                        sizeof(task.szBkpServer)) ||
            !copy_field(TLIBCSzHashGetValue(hash.get(), "bkp_ip"), task.szBkpIp,
                        sizeof(task.szBkpIp))) {
            return -1;
        }
        *pTask = task;
        // Even after pTask is filled, the call fails if releasing the lock does not return 0.
        return hold.release() == 0 ? 0 : -1;
    });
}

} // namespace tarnsdk

// The same reader, always on the fixed LUN backup settings file.
extern "C" int TARNLunBkpTaskGet(const char *szTask, PTARN_LUNBKP_TASK pTask) {
    return tarnsdk::lunbkp_task_get_at(TARN_LUNBKP_TASK_CONF, szTask, pTask);
}
