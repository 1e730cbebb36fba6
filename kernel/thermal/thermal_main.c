// SPDX-License-Identifier: GPL-2.0
/*
 * tarn_thermal: keeps the CPU below its temperature limits by forcing idle
 * time in stages. The control thread "thermal_ctrl" samples the temperature
 * every interval and moves between the stages; the idle thread "thermal"
 * forces the CPU idle, with a shorter pause in the higher stage. The proc
 * file "tarn_thermal" shows the state and takes "enable" and "disable".
 *
 * Locking rules:
 * - g_TarnInfo is shared by the two threads and the proc handlers without a
 *   lock. Each field is one word with one writer at a time, accessed with
 *   READ_ONCE()/WRITE_ONCE(): stage and idle_pause are written by the control
 *   thread and by "enable" (always through StageChange()); mode, the stage
 *   records, start_time and stop_time by the write handler only; trend by the
 *   control thread only.
 * - idle_total is added to by the idle thread and reset by "enable", so it is
 *   an atomic64_t.
 * - Writers of the proc file are serialised by tarn_thermal_write_lock, so
 *   concurrent "enable" texts never leave a stage record mixed from both.
 * - The 64-bit times are read for the report only.
 * - "disable" wakes the control thread through mode_wait, so it drops to
 *   stage 0 at once instead of at its next sample.
 * - Unloading removes the proc file first, which waits for handlers still
 *   running, then stops the idle thread and the control thread. Both sleep
 *   in TASK_IDLE, which kthread_stop() wakes, so neither outlives the state.
 */
#define pr_fmt(fmt) KBUILD_MODNAME ": " fmt

#include <linux/err.h>
#include <linux/export.h>
#include <linux/jiffies.h>
#include <linux/kthread.h>
#include <linux/minmax.h>
#include <linux/module.h>
#include <linux/printk.h>
#include <linux/proc_fs.h>
#include <linux/sched.h>
#include <linux/wait.h>

#include "tarn_appliance_services.h"
#include "tarn_thermal.h"

/* The sensor reads this much above the CPU temperature. */
#define SENSOR_OFFSET	     13
#define DISABLED_POLL_MS     1000
#define SAMPLE_INTERVAL_MS   2000
#define IDLE_THREAD_PRIORITY 99

const struct tarn_stage g_DftThermalTable[TARN_THERMAL_STAGES] = {
	{0, 0, 1000},
	{87, 84, 50},
	{89, 87, 10},
};

struct tarn_thermal_info g_TarnInfo;

int cpu_temperature(void)
{
	return axptemp_read_temp(0) - SENSOR_OFFSET;
}

/**
 * StageChange() - make @stage the current stage
 * @info: module state
 * @stage: stage index, 0 to 2
 *
 * When @stage differs from the current stage, the idle pause becomes the
 * pause of @stage before @stage is made current, so the idle thread never
 * pairs the new stage with the old pause. An index out of range is ignored.
 *
 * Context: the control thread, or the proc write handler under its lock.
 */
void StageChange(struct tarn_thermal_info *info, int stage)
{
	if (stage < 0 || stage >= TARN_THERMAL_STAGES ||
	    stage == READ_ONCE(info->stage))
		return;
	WRITE_ONCE(info->idle_pause,
		   msecs_to_jiffies(READ_ONCE(info->stages[stage].idle_ms)));
	WRITE_ONCE(info->stage, stage);
}
EXPORT_SYMBOL_GPL(StageChange);

/* Stores stage @index from the argument @key of @text, defaults elsewhere. */
void SetStageArgs(const char *text, const char *key, int index)
{
	struct tarn_stage *stage = &g_TarnInfo.stages[index];
	struct tarn_stage parsed;

	tarn_stage_parse(text, key, &g_DftThermalTable[index], &parsed);
	WRITE_ONCE(stage->start_temp, parsed.start_temp);
	WRITE_ONCE(stage->stop_temp, parsed.stop_temp);
	WRITE_ONCE(stage->idle_ms, parsed.idle_ms);
}

/*
 * Sleeps @timeout jiffies, or less when the thread is asked to stop. TASK_IDLE
 * is not broken by signals and, unlike msleep(), not counted as load.
 */
static void thermal_sleep(unsigned long timeout)
{
	set_current_state(TASK_IDLE);
	if (!kthread_should_stop())
		schedule_timeout(timeout);
	__set_current_state(TASK_RUNNING);
}

static int TarnThermalCtrlThread(void *data)
{
	struct tarn_thermal_info *info = data;
	int previous = 0;

	while (!kthread_should_stop()) {
		int current_stage;
		bool rose;
		int t;

		if (!READ_ONCE(info->mode)) {
			StageChange(info, 0);
			thermal_sleep(msecs_to_jiffies(DISABLED_POLL_MS));
			continue;
		}

		t = cpu_temperature();
		rose = t > previous;
		current_stage = READ_ONCE(info->stage);
		if (rose) {
			int next =
				min(current_stage + 1, TARN_THERMAL_STAGES - 1);

			if (t >= READ_ONCE(info->stages[next].start_temp))
				StageChange(info, next);
		} else if (t <=
			   READ_ONCE(info->stages[current_stage].stop_temp)) {
			StageChange(info, max(current_stage - 1, 0));
		}
		WRITE_ONCE(info->trend, (READ_ONCE(info->trend) | rose) << 1);
		wait_event_idle_timeout(
			info->mode_wait,
			kthread_should_stop() || !READ_ONCE(info->mode),
			msecs_to_jiffies(READ_ONCE(info->interval_ms)));
		previous = t;
	}
	return 0;
}

static int TarnIdleThead(void *data)
{
	struct tarn_thermal_info *info = data;

	if (set_schedule(SCHED_RR, IDLE_THREAD_PRIORITY))
		pr_err("failed to set RR schedule\n");

	while (!kthread_should_stop()) {
		if (READ_ONCE(info->stage) > 0) {
			atomic64_add(force_cpu_idle(0), &info->idle_total);
			thermal_sleep(READ_ONCE(info->idle_pause));
		} else {
			thermal_sleep(msecs_to_jiffies(DISABLED_POLL_MS));
		}
	}
	return 0;
}

static int __init tarn_thermal_init(void)
{
	struct tarn_thermal_info *info = &g_TarnInfo;
	int err;

	info->interval_ms = SAMPLE_INTERVAL_MS;
	memcpy(info->stages, g_DftThermalTable, sizeof(info->stages));
	info->mode = 1;
	init_waitqueue_head(&info->mode_wait);

	/* The proc file comes last, when its handlers can run. */
	info->idle_thread = kthread_run(TarnIdleThead, info, "thermal");
	if (IS_ERR(info->idle_thread))
		return PTR_ERR(info->idle_thread);
	info->ctrl_thread =
		kthread_run(TarnThermalCtrlThread, info, "thermal_ctrl");
	if (IS_ERR(info->ctrl_thread)) {
		err = PTR_ERR(info->ctrl_thread);
		goto stop_idle;
	}
	info->proc = proc_create(TARN_THERMAL_NAME, 0644, NULL,
				 &tarn_thermal_proc_ops);
	if (!info->proc) {
		err = -ENOMEM;
		goto stop_ctrl;
	}
	return 0;

stop_ctrl:
	kthread_stop(info->ctrl_thread);
stop_idle:
	kthread_stop(info->idle_thread);
	return err;
}

static void __exit tarn_thermal_exit(void)
{
	struct tarn_thermal_info *info = &g_TarnInfo;

	proc_remove(info->proc);
	kthread_stop(info->idle_thread);
	kthread_stop(info->ctrl_thread);
}

module_init(tarn_thermal_init);
module_exit(tarn_thermal_exit);

MODULE_DESCRIPTION("Thermal control by forced idle in stages");
MODULE_LICENSE("GPL");
