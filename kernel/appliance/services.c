// SPDX-License-Identifier: GPL-2.0
/*
 * Appliance kernel services for a stock kernel: a temperature sensor whose
 * reading is set through a module parameter (so a test can play a temperature
 * trace), the CPU time from the kernel's monotonic clock, and the scheduling
 * change of the calling thread. Forced idle lives in forced_idle.c.
 */
#define pr_fmt(fmt) KBUILD_MODNAME ": " fmt

#include <linux/atomic.h>
#include <linux/errno.h>
#include <linux/export.h>
#include <linux/moduleparam.h>
#include <linux/module.h>
#include <linux/sched.h>
#include <linux/timekeeping.h>
#include <uapi/linux/sched/types.h>

#include "forced_idle.h"
#include "tarn_appliance_services.h"

static int sensor = 50;
module_param(sensor, int, 0644);
MODULE_PARM_DESC(sensor, "Reading of temperature sensor 0, in degrees C");

static atomic_t sensor_reads = ATOMIC_INIT(0);

static int sensor_reads_get(char *buffer, const struct kernel_param *kp)
{
	return sysfs_emit(buffer, "%d\n", atomic_read(&sensor_reads));
}

static const struct kernel_param_ops sensor_reads_ops = {
	.get = sensor_reads_get,
};
module_param_cb(sensor_reads, &sensor_reads_ops, NULL, 0444);
MODULE_PARM_DESC(sensor_reads, "Number of readings of sensor 0 so far");

/**
 * axptemp_read_temp() - read a temperature sensor
 * @index: sensor number; this board has sensor 0 only
 *
 * Return: the temperature in degrees C, or -ENODEV for a missing sensor.
 */
int axptemp_read_temp(int index)
{
	if (index != 0)
		return -ENODEV;
	/* Counted before the value is taken: a reader that sees the count
	 * grow after setting the sensor knows the new value was read.
	 */
	atomic_inc(&sensor_reads);
	smp_mb__after_atomic();
	return READ_ONCE(sensor);
}
EXPORT_SYMBOL_GPL(axptemp_read_temp);

/**
 * get_cpu_time() - CPU time of the system
 *
 * Return: nanoseconds of the monotonic clock.
 */
u64 get_cpu_time(void)
{
	return ktime_get_ns();
}
EXPORT_SYMBOL_GPL(get_cpu_time);

/**
 * set_schedule() - set the scheduling policy of the calling thread
 * @policy: SCHED_NORMAL, SCHED_FIFO or SCHED_RR
 * @priority: real-time priority, 1 to 99, for SCHED_FIFO and SCHED_RR
 *
 * Return: 0, or a negative error code when the kernel refuses the change.
 */
int set_schedule(int policy, int priority)
{
	struct sched_attr attr = {
		.size = sizeof(attr),
		.sched_policy = policy,
		.sched_priority = priority,
	};

	return sched_setattr_nocheck(current, &attr);
}
EXPORT_SYMBOL_GPL(set_schedule);

static int __init tarn_appliance_services_init(void)
{
	return forced_idle_start();
}

static void __exit tarn_appliance_services_exit(void)
{
	forced_idle_stop();
}

module_init(tarn_appliance_services_init);
module_exit(tarn_appliance_services_exit);

MODULE_DESCRIPTION("Appliance kernel services for the thermal control module");
MODULE_LICENSE("GPL");
