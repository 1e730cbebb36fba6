/* Message keys of the result codes: the user interface turns the negated number of the final
 * progress record into one of these keys. The table is shared with other steps of the upgrade
 * flow, so it covers codes that the updater itself never produces. */
#ifndef UPDATER_RESULT_KEYS_H
#define UPDATER_RESULT_KEYS_H

#define UPDT_RESULT_KEY_COUNT 51

extern "C" {
extern const char *const gszUpdtResultKeys[UPDT_RESULT_KEY_COUNT];
/* The key of a result code, or null for a code outside the table. */
const char *UPDTResultKeyGet(int result);
}

#endif
