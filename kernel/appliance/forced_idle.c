// SPDX-License-Identifier: GPL-2.0
/*
 * Forced idle: force_cpu_idle() holds the calling CPU in the idle loop for one
 * period and reports how long it was idle.
 *
 * The kernel's forced-idle primitive, play_idle_precise(), may only run in a
 * SCHED_FIFO kernel thread bound to one CPU, as the kernel's own idle
 * injection does. So every online CPU gets such an injector thread at load;
 * force_cpu_idle() hands the request to the injector of the CPU it runs on
 * and sleeps until the period is over, leaving that CPU idle.
 *
 * Locking: each injector takes one request at a time under its mutex; the
 * request fields are written by the caller before the injector is woken and
 * read back after the completion, so the wake-up and the completion order
 * them. CPUs brought online after load have no injector and are not idled.
 */
#define pr_fmt(fmt) KBUILD_MODNAME ": " fmt

#include <linux/completion.h>
#include <linux/cpu.h>
#include <linux/cpumask.h>
#include <linux/export.h>
#include <linux/kthread.h>
#include <linux/moduleparam.h>
#include <linux/mutex.h>
#include <linux/percpu.h>
#include <linux/sched.h>
#include <linux/smp.h>
#include <linux/timekeeping.h>

#include "forced_idle.h"
#include "tarn_appliance_services.h"

static unsigned int idle_period_us = 10000;
module_param(idle_period_us, uint, 0644);
MODULE_PARM_DESC(
	idle_period_us,
	"Length of one forced idle period when the caller gives none, in us");

struct idle_injector {
	struct task_struct *thread;
	struct mutex lock; /* one request at a time */
	struct completion done;
	bool pending;
	unsigned int period_us;
	u64 idle_ns;
};

static DEFINE_PER_CPU(struct idle_injector, idle_injectors);

static int idle_injector_thread(void *data)
{
	struct idle_injector *injector = data;

	while (!kthread_should_stop()) {
		u64 start;

		set_current_state(TASK_IDLE);
		if (!READ_ONCE(injector->pending) && !kthread_should_stop())
			schedule();
		__set_current_state(TASK_RUNNING);
		if (!READ_ONCE(injector->pending))
			continue;

		start = ktime_get_ns();
		play_idle_precise((u64)injector->period_us * NSEC_PER_USEC,
				  U64_MAX);
		injector->idle_ns = ktime_get_ns() - start;
		WRITE_ONCE(injector->pending, false);
		complete(&injector->done);
	}
	return 0;
}

/**
 * force_cpu_idle() - hold the calling CPU idle for one period
 * @idle_us: length of the period in us; 0 for the idle_period_us parameter
 *
 * Sleeps until the period is over.
 *
 * Return: the time the CPU spent forced idle, in nanoseconds; 0 when the
 * CPU has no injector.
 */
u64 force_cpu_idle(unsigned int idle_us)
{
	struct idle_injector *injector =
		per_cpu_ptr(&idle_injectors, raw_smp_processor_id());
	u64 idle_ns;

	if (!injector->thread)
		return 0;

	mutex_lock(&injector->lock);
	reinit_completion(&injector->done);
	injector->period_us = idle_us ? idle_us : READ_ONCE(idle_period_us);
	WRITE_ONCE(injector->pending, true);
	wake_up_process(injector->thread);
	/* Not woken by signals, and not counted as load while waiting. */
	wait_for_completion_state(&injector->done, TASK_IDLE);
	idle_ns = injector->idle_ns;
	mutex_unlock(&injector->lock);
	return idle_ns;
}
EXPORT_SYMBOL_GPL(force_cpu_idle);

int forced_idle_start(void)
{
	unsigned int cpu;

	for_each_online_cpu(cpu)
	{
		struct idle_injector *injector =
			per_cpu_ptr(&idle_injectors, cpu);
		struct task_struct *thread;

		mutex_init(&injector->lock);
		init_completion(&injector->done);
		thread = kthread_create_on_cpu(idle_injector_thread, injector,
					       cpu, "tarn_idle/%u");
		if (IS_ERR(thread)) {
			forced_idle_stop();
			return PTR_ERR(thread);
		}
		sched_set_fifo(thread);
		injector->thread = thread;
		wake_up_process(thread);
	}
	return 0;
}

void forced_idle_stop(void)
{
	unsigned int cpu;

	for_each_possible_cpu(cpu)
	{
		struct idle_injector *injector =
			per_cpu_ptr(&idle_injectors, cpu);

		if (injector->thread) {
			kthread_stop(injector->thread);
			injector->thread = NULL;
		}
	}
}
