/* Log lines of the flash routines: at priority error, prefixed with the routine's label and the
 * source line ("%s(%d): "), or with the source position and the label ("%s:%d(%s) "). */
#ifndef UPDATER_FLASH_LOG_H
#define UPDATER_FLASH_LOG_H

#include <syslog.h>

#define UPDT_FLASH_LOG(label, fmt, ...)                                                            \
    syslog(LOG_ERR, "%s(%d): " fmt, label, __LINE__, ##__VA_ARGS__)
#define UPDT_FLASH_LOG_POS(label, fmt, ...)                                                        \
    syslog(LOG_ERR, "%s:%d(%s) " fmt, __FILE_NAME__, __LINE__, label, ##__VA_ARGS__)

#endif
