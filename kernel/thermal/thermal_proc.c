// SPDX-License-Identifier: GPL-2.0
/*
 * The proc file "tarn_thermal": reading it gives the usage and the state,
 * writing "enable[,s1:start,stop,idle s2:start,stop,idle]" or "disable"
 * controls the module. See thermal_main.c for the locking rules.
 */
#define pr_fmt(fmt) KBUILD_MODNAME ": " fmt

#include <linux/fs.h>
#include <linux/math64.h>
#include <linux/minmax.h>
#include <linux/mutex.h>
#include <linux/proc_fs.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/time64.h>
#include <linux/uaccess.h>
#include <linux/wait.h>

#include "tarn_appliance_services.h"
#include "tarn_thermal.h"

// Room for the usage text, three stage lines and the status. Every scnprintf() below is bounded by
// what is left of it, so a longer report is cut short instead of overrunning.
#define REPORT_SIZE 2048
// One character per bit of the u32 trend word.
#define TREND_BITS  32
/* Longest control text looked at; the rest of a longer write is ignored. */
#define COMMAND_MAX 256

// Indexed by mode != 0 in format_report(), so any nonzero mode shows Enable.
static const char *const g_ModeString[] = {"Disable", "Enable"};

// Held for the whole command, so the stage records, stage, times and mode are set by one writer at
// a time.
static DEFINE_MUTEX(tarn_thermal_write_lock);

// Formats stage @index with @format, whose first conversion takes the index and the next three the
// start temperature, stop temperature and idle time; returns the characters written.
static int report_stage(char *buf, size_t size, const char *format, int index)
{
	const struct tarn_stage *stage = &g_TarnInfo.stages[index];

	return scnprintf(buf, size, format, index, READ_ONCE(stage->start_temp),
			 READ_ONCE(stage->stop_temp),
			 READ_ONCE(stage->idle_ms));
}

/* Splits @ns into seconds and microseconds; returns the seconds. */
static unsigned long split_ns(u64 ns, unsigned long *usec)
{
	u32 rem;
	// The remainder is below NSEC_PER_SEC, so it fits in u32: 1,500,000,000 ns gives 1 s and
	// 500,000,000 ns, which becomes 500000 us.
	u64 sec = div_u64_rem(ns, NSEC_PER_SEC, &rem);

	*usec = rem / NSEC_PER_USEC;
	return sec;
}

static size_t format_report(char *buf, size_t size)
{
	struct tarn_thermal_info *info = &g_TarnInfo;
	const struct tarn_stage *dft = g_DftThermalTable;
	unsigned long idle_sec, idle_usec, total_sec, total_usec;
	int mode = READ_ONCE(info->mode);
	u32 trend = READ_ONCE(info->trend);
	char trend_text[TREND_BITS + 1];
	u64 end;
	size_t n;
	int i;

	// Bit 0 is the leftmost character and bit 31 the rightmost, so older samples sit further
	// right.
	for (i = 0; i < TREND_BITS; i++)
		trend_text[i] = (trend >> i) & 1 ? '1' : '0';
	trend_text[TREND_BITS] = '\0';

	// While enabled the total time runs up to now; while disabled it ends at the last disable.
	end = mode ? get_cpu_time() : READ_ONCE(info->stop_time);
	idle_sec = split_ns(atomic64_read(&info->idle_total), &idle_usec);
	total_sec = split_ns(end - READ_ONCE(info->start_time), &total_usec);

	// scnprintf() returns what it actually wrote, at most size - n - 1, so n stays below size and
	// size - n never wraps for the calls that follow.
	n = scnprintf(
		buf, size,
		"Usage:\n\t enable,[s1:start_tmp,stop_tmp,idle_time s2:start_tmp,stop_tmp,idle_time]: start thermal task...\n"
		"\t disable: stop thermal task\n"
		"\t Argaments within [] is optional\n"
		"\t Default cmd = enable,");
	for (i = 1; i < TARN_THERMAL_STAGES; i++)
		n += scnprintf(buf + n, size - n, "s%d:%d,%d,%d ", i,
			       dft[i].start_temp, dft[i].stop_temp,
			       dft[i].idle_ms);
	n += scnprintf(
		buf + n, size - n,
		"\n\t Example: echo enable > /proc/%s\n"
		"\t Example: echo enable,s1:80,75,50 s2:85,82,10 > /proc/%s\n"
		"Status:\n\t Mode: [%s]\n",
		TARN_THERMAL_NAME, TARN_THERMAL_NAME, g_ModeString[mode != 0]);
	// The record shown is the one at the index read here, not a copy taken by StageChange().
	n += report_stage(
		buf + n, size - n,
		"\t Current stage[%d]: start temp: %2d, stop temp: %2d, idle time: %2d ms\n",
		READ_ONCE(info->stage));
	for (i = 1; i < TARN_THERMAL_STAGES; i++)
		n += report_stage(
			buf + n, size - n,
			"\t Stage[%d]: start temp: %2d, stop temp: %2d, idle time: %2d ms\n",
			i);
	// The percentage uses whole seconds only: 3.9 s idle of 10.2 s total gives 3 * 100 / 10 = 30;
	// with under one second of total time it shows 0 instead of dividing by zero.
	n += scnprintf(
		buf + n, size - n,
		"\t CPU temp trend: %s [1: cpu temp was rising compared to last sample]\n"
		"\t Idle time  [%5lu.%06lu] \n"
		"\t Total time [%5lu.%06lu] \n"
		"\t Idle percentage: %2lu %%\n",
		trend_text, idle_sec, idle_usec, total_sec, total_usec,
		total_sec ? idle_sec * 100 / total_sec : 0);
	n += scnprintf(buf + n, size - n, "\t Current CPU temp = %d\n",
		       cpu_temperature());
	return n;
}

/* The whole report at offset 0; nothing at any later offset. */
static ssize_t TarnThermalRead(struct file *file, char __user *ubuf,
			       size_t count, loff_t *ppos)
{
	ssize_t ret;
	size_t len;
	char *report;

	// A nonzero offset means the report was already returned, so the reader sees end of file; a
	// reader whose buffer is shorter than the report keeps only its first count bytes.
	if (*ppos != 0)
		return 0;
	report = kmalloc(REPORT_SIZE, GFP_KERNEL);
	if (!report)
		return -ENOMEM;
	// len is bounded by both the formatted length and the caller's buffer.
	len = min(format_report(report, REPORT_SIZE), count);
	if (copy_to_user(ubuf, report, len)) {
		ret = -EFAULT;
	} else {
		*ppos = len;
		ret = len;
	}
	kfree(report);
	return ret;
}

static void thermal_enable(const char *text)
{
	struct tarn_thermal_info *info = &g_TarnInfo;

	// The stage records are stored before StageChange(), so a stage change picks up the new idle
	// times; the record of stage 0 is not changed here.
	SetStageArgs(text, "s1:", 1);
	SetStageArgs(text, "s2:", 2);
	StageChange(info, 0);
	atomic64_set(&info->idle_total, 0);
	WRITE_ONCE(info->start_time, get_cpu_time());
	// mode is set last, after the records, the idle counter and the start time.
	WRITE_ONCE(info->mode, 1);
}

static void thermal_disable(void)
{
	struct tarn_thermal_info *info = &g_TarnInfo;

	// mode is cleared before the wake-up, so the control thread's wait condition sees zero when it
	// is woken.
	WRITE_ONCE(info->mode, 0);
	WRITE_ONCE(info->stop_time, get_cpu_time());
	/* The control thread drops to stage 0 now, not at its next sample. */
	wake_up(&info->mode_wait);
}

static ssize_t TarnThermalWrite(struct file *file, const char __user *ubuf,
				size_t count, loff_t *ppos)
{
	// One byte is kept for the terminator, so at most 255 bytes are copied.
	size_t len = min_t(size_t, count, COMMAND_MAX - 1);
	char text[COMMAND_MAX];

	if (copy_from_user(text, ubuf, len))
		return -EFAULT;
	text[len] = '\0';

	mutex_lock(&tarn_thermal_write_lock);
	// Only the prefix is compared, so "enable,s1:80,75,50" and the "enable\n" that echo writes
	// both match; text that matches neither is ignored.
	if (!strncmp(text, "enable", strlen("enable")))
		thermal_enable(text);
	else if (!strncmp(text, "disable", strlen("disable")))
		thermal_disable();
	mutex_unlock(&tarn_thermal_write_lock);
	// The whole count is reported as taken, even when part of it was not copied or nothing
	// matched.
	return count;
}

const struct proc_ops tarn_thermal_proc_ops = {
	.proc_read = TarnThermalRead,
	.proc_write = TarnThermalWrite,
	.proc_lseek = default_llseek,
};
