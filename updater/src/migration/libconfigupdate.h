/* Settings migration driver: maps a boot event name to its number, reads the build number of
 * the release being replaced from its version file, and walks a step table in its stored
 * order, running each step whose build number and event match. */
#ifndef UPDATER_LIBCONFIGUPDATE_H
#define UPDATER_LIBCONFIGUPDATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Boot events; a step is tied to one of 1 to 4, a caller may also ask for all of them. */
typedef int CONFIG_UPDATE_EVENT;
enum {
    CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START = 1,
    CONFIG_UPDATE_EVENT_BEFORE_SPACE_ASSEMBLE = 2,
    CONFIG_UPDATE_EVENT_BEFORE_VEXAD_START = 3,
    CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START = 4,
    CONFIG_UPDATE_EVENT_ALL = 5,
};

typedef struct {
    int32_t buildNumber;    /* "buildnumber" of the version file; never 0 once prepared */
    int32_t smallFixNumber; /* "smallfixnumber", -1 when the file has none */
    CONFIG_UPDATE_EVENT event;
} CONFIG_UPDATE_INFO;

typedef int (*CONFIG_UPDATE_HANDLER)(void);

/* One step: build number 0 runs at every call of its event; otherwise the step runs for old
 * releases whose build number is at most this one. A table ends at the first entry without a
 * handler. */
typedef struct {
    uint32_t buildNumber;
    CONFIG_UPDATE_HANDLER pfnHandler; /* negative result: the step failed */
    CONFIG_UPDATE_EVENT event;
} CONFIG_UPDATE_STEP;

/* The terminating entry of a step table. */
#define CONFIG_UPDATE_STEP_END                                                                     \
    { 0, 0, CONFIG_UPDATE_EVENT_ALL }

/* Validates the event name and reads the version file of the release being replaced.
 * 0, or -1 (logged; nothing is changed). */
int ConfigUpdatePrepare(const char *szVersionFile, const char *szEvent, CONFIG_UPDATE_INFO *pInfo);
/* Runs the due steps of a table; a failed step does not stop the run. 0 when every step that
 * ran succeeded, -1 when one failed. */
int ConfigUpdateRun(int32_t buildNumber, CONFIG_UPDATE_EVENT event,
                    const CONFIG_UPDATE_STEP *pSteps);

/* The two step tables of the updater. */
extern const CONFIG_UPDATE_STEP gUpgradeSteps[];
extern const CONFIG_UPDATE_STEP gBootCheckSteps[];

#ifdef __cplusplus
}
#endif

#endif
