/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Stage records and the parser of the stage arguments written to the control
 * file. The parser is plain C without kernel calls, so it also builds for
 * user space.
 */
#ifndef TARN_THERMAL_STAGE_ARGS_H
#define TARN_THERMAL_STAGE_ARGS_H

/* Shortest pause between two forced idle periods, in ms. */
#define TARN_STAGE_MIN_IDLE_MS 5

/**
 * struct tarn_stage - one stage of the thermal control
 * @start_temp: CPU temperature (degrees C) at which the stage is entered
 * @stop_temp: CPU temperature (degrees C) at which the stage is left
 * @idle_ms: pause between two forced idle periods, in ms
 */
struct tarn_stage {
	int start_temp;
	int stop_temp;
	int idle_ms;
};

void tarn_stage_parse(const char *text, const char *key,
		      const struct tarn_stage *defaults,
		      struct tarn_stage *out);

#endif
