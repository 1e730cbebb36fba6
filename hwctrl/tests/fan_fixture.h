/* Fan tables for tests: each table reads its temperature from its own scripted sensor. */
#ifndef HWCTRL_TEST_FAN_FIXTURE_H
#define HWCTRL_TEST_FAN_FIXTURE_H

#include <array>
#include <vector>

#include "hwctrl/fan.h"

namespace fantest {

/* What the sensor of one table answers next. */
struct Reading {
    GET_TEMP_RET_T result = GET_TEMP_DISK;
    int temperature = 0;
    int debugTemperature = -1; /* above 0: the debug switch supplies it */
};

/* Tables of the given names sharing one level set, with statuses in step. */
class FanBench {
  public:
    explicit FanBench(std::vector<FAN_TABLE_TYPE_NAME_T> names,
                      std::vector<FAN_TABLE_LEVEL_T> levels = default_levels());

    /* Sets what a table's sensor answers from now on. */
    void set(FAN_TABLE_TYPE_NAME_T name, Reading reading);
    /* One update with every period elapsed; its result. */
    BOOL update();

    VEXAD_FAN_STATUS &status(std::size_t index) { return statuses_[index].status; }
    FAN_CONFIG_HANDLE &handle() { return handle_; }
    const FAN_TABLE_TYPE_T *tables() const { return tables_.data(); }
    FAN_TABLE_OPS_T &ops(FAN_TABLE_TYPE_NAME_T name) { return ops_[name]; }
    BOOL debugOn() const { return debugOn_; }

    /* Levels 0..3 up to 40, 50, 60 and 70 degrees: stop, low, high, full with shutdown. */
    static std::vector<FAN_TABLE_LEVEL_T> default_levels();

  private:
    std::vector<FAN_TABLE_LEVEL_T> levels_;
    std::vector<FAN_TABLE_TYPE_T> tables_;
    std::vector<VEXAD_FAN_STATUS_LIST> statuses_;
    std::array<FAN_TABLE_OPS_T, FAN_TABLE_TYPE_MAX> ops_{};
    FAN_CONFIG_HANDLE handle_{};
    BOOL debugOn_ = FALSE;
};

} // namespace fantest

#endif
