/* SPDX-License-Identifier: GPL-2.0 */
/*
 * State of the thermal control module, shared by its threads and its proc
 * file handlers. See thermal_main.c for the locking rules.
 */
#ifndef TARN_THERMAL_H
#define TARN_THERMAL_H

#include <linux/atomic.h>
#include <linux/types.h>
#include <linux/wait.h>

#include "stage_args.h"

#define TARN_THERMAL_NAME   "tarn_thermal"
#define TARN_THERMAL_STAGES 3

/**
 * struct tarn_thermal_info - module state
 * @proc: the proc file "tarn_thermal"
 * @idle_thread: thread "thermal" that forces the CPU idle
 * @ctrl_thread: thread "thermal_ctrl" that samples the temperature
 * @stages: stage records 0, 1 and 2
 * @mode: 0 disabled, 1 enabled
 * @idle_total: forced idle time since the last "enable", in ns
 * @start_time: CPU time at the last "enable", in ns
 * @stop_time: CPU time at the last "disable", in ns
 * @idle_pause: current pause between two forced idle periods, in jiffies
 * @stage: current stage index, 0 to 2
 * @interval_ms: sampling period of the control thread
 * @trend: one bit per sample in which the temperature rose, newest at bit 1
 * @mode_wait: wakes the control thread between samples when the mode drops
 */
struct tarn_thermal_info {
	struct proc_dir_entry *proc;
	struct task_struct *idle_thread;
	struct task_struct *ctrl_thread;
	struct tarn_stage stages[TARN_THERMAL_STAGES];
	int mode;
	atomic64_t idle_total;
	u64 start_time;
	u64 stop_time;
	unsigned long idle_pause;
	int stage;
	int interval_ms;
	u32 trend;
	wait_queue_head_t mode_wait;
};

extern struct tarn_thermal_info g_TarnInfo;
extern const struct tarn_stage g_DftThermalTable[TARN_THERMAL_STAGES];

void StageChange(struct tarn_thermal_info *info, int stage);
void SetStageArgs(const char *text, const char *key, int index);
int cpu_temperature(void);

extern const struct proc_ops tarn_thermal_proc_ops;

#endif
