/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Services of the appliance kernel that the thermal module relies on:
 * temperature sensor, forced idle, CPU time and thread scheduling.
 */
#ifndef TARN_APPLIANCE_SERVICES_H
#define TARN_APPLIANCE_SERVICES_H

#include <linux/types.h>

int axptemp_read_temp(int sensor);
u64 force_cpu_idle(unsigned int idle_us);
u64 get_cpu_time(void);
int set_schedule(int policy, int priority);

#endif
