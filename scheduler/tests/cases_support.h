/* Support of the cases that run inside the emulated appliance: its files reset before each
 * case, small file helpers, and this process standing in for the cron daemon. */
#ifndef TARNSCHED_CASES_SUPPORT_H
#define TARNSCHED_CASES_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tarnsched.h"

namespace cases {

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &text, int mode = 0644);
bool exists(const std::string &path);
/* Names in a directory that start with the prefix. */
std::vector<std::string> entries_with_prefix(const std::string &dir, const std::string &prefix);

struct TaskFree {
    void operator()(PTARN_SCHED_TASK pTask) const { TARNSchedTaskFree(pTask); }
};
using Task = std::unique_ptr<TARN_SCHED_TASK, TaskFree>;

/* A new task of tarnschedule with the required texts filled. */
Task new_task(const char *szName, const char *szCmd);
/* The task stored under the id, or null. */
Task stored(long id);

/* Fresh appliance files for each case; the cron daemon pid file names this process, whose
 * HUP signals are counted. */
class ApplianceCase : public testing::Test {
  protected:
    void SetUp() override;
    static int hups();
};

} // namespace cases

#endif
