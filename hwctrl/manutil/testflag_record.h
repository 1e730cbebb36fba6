/* The test flag record's own rules, apart from where it is stored: reading an item or counter,
 * applying a change, and the report text. */
#ifndef HWCTRL_TESTFLAG_RECORD_H
#define HWCTRL_TESTFLAG_RECORD_H

#include <optional>
#include <string>

#include "hwctrl/manutil.h"

namespace hwctrl {

static_assert(sizeof(TARN_TEST_FLAG) == 92, "the stored record is 92 bytes");

inline constexpr uint32_t kErasedCounter = 0xFFFFFFFFu;

/* Text of a status byte: "NotTest", "Pass", "Fail" or "Unknown". */
const char *status_text(unsigned char status);

/* A counter or item by name. */
struct FlagReading {
    bool counter;
    uint32_t value;
};
std::optional<FlagReading> read_flag(const TARN_TEST_FLAG &record, const std::string &name);

/* Outcome of a change: applied (or a no-op the record is written back for), unknown name, or a
 * value that is not a number. */
enum class SetResult { Written, UnknownName, BadValue };
SetResult apply_flag(TARN_TEST_FLAG &record, const std::string &name, const std::string &value);

/* The report printed by the list command. */
std::string flag_report(const TARN_TEST_FLAG &record);

} // namespace hwctrl

#endif
