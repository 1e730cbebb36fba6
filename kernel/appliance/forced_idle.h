/* SPDX-License-Identifier: GPL-2.0 */
#ifndef TARN_FORCED_IDLE_H
#define TARN_FORCED_IDLE_H

/* Creates per-CPU injector threads; on failure stops them and returns the error. */
int forced_idle_start(void);
void forced_idle_stop(void);

#endif
