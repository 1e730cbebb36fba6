// SPDX-License-Identifier: GPL-2.0
/*
 * Parser of one stage argument ("s1:start,stop,idle") in the text written to
 * the control file.
 */
#ifdef __KERNEL__
#include <linux/limits.h>
#include <linux/string.h>
#else
#include <limits.h>
#include <string.h>
#endif

#include "stage_args.h"

/* Value of the digit @c in any base up to 16; 16 for anything else. */
static unsigned int digit_value(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return 16;
}

/*
 * Reads an integer at @s the way simple_strtol() does with base 0 (an optional
 * '-', "0x" for hex, a leading 0 for octal, no digits reads as 0), except that
 * a value beyond the range of int saturates instead of wrapping. Returns the
 * position after the number.
 */
static const char *read_int(const char *s, int *value)
{
	long long magnitude = 0;
	unsigned int base = 10;
	unsigned int digit;
	int negative = 0;

	if (*s == '-') {
		negative = 1;
		s++;
	}
	if (s[0] == '0') {
		if ((s[1] == 'x' || s[1] == 'X') && digit_value(s[2]) < 16) {
			base = 16;
			s += 2;
		} else {
			base = 8;
		}
	}
	for (; (digit = digit_value(*s)) < base; s++) {
		if (magnitude <= INT_MAX)
			magnitude = magnitude * base + digit;
	}
	if (negative)
		*value = magnitude > (long long)INT_MAX + 1 ? INT_MIN
							    : (int)-magnitude;
	else
		*value = magnitude > INT_MAX ? INT_MAX : (int)magnitude;
	return s;
}

/**
 * tarn_stage_parse() - read one stage record from a control text
 * @text: NUL-terminated text written to the control file
 * @key: key of the stage, "s1:" or "s2:"
 * @defaults: record used for every field the text does not give
 * @out: the resulting record
 *
 * The start temperature follows @key directly; the stop temperature follows
 * the next ',' after it, and the idle pause the next ',' after that. A pause
 * below TARN_STAGE_MIN_IDLE_MS is raised to it.
 */
void tarn_stage_parse(const char *text, const char *key,
		      const struct tarn_stage *defaults, struct tarn_stage *out)
{
	const char *p = strstr(text, key);

	*out = *defaults;
	if (p) {
		p = read_int(p + strlen(key), &out->start_temp);
		p = strchr(p, ',');
		if (p) {
			p = read_int(p + 1, &out->stop_temp);
			p = strchr(p, ',');
			if (p)
				read_int(p + 1, &out->idle_ms);
		}
	}
	if (out->idle_ms < TARN_STAGE_MIN_IDLE_MS)
		out->idle_ms = TARN_STAGE_MIN_IDLE_MS;
}
