/* Power-on times moved from local time to the controller's UTC time base. */
#ifndef TARNSCHED_POWER_TIME_SHIFT_H
#define TARNSCHED_POWER_TIME_SHIFT_H

#include "tarnpowerctl.h"

namespace tarnsched {

/* The time shifted by -offsetSeconds (local = UTC + offset): hour and minute move, and the
 * weekdays rotate by one day when the shift crosses midnight. */
TARN_POWERON_TIME power_time_to_utc(const TARN_AUTO_POWERON &local, long offsetSeconds);

} // namespace tarnsched

#endif
