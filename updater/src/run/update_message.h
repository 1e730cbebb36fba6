/* The message file: one extra sentence for the user, shown with the result. */
#ifndef UPDATER_UPDATE_MESSAGE_H
#define UPDATER_UPDATE_MESSAGE_H

#define SZF_UPDATE_MESSAGE "/tmp/update.message"
#define SZK_EXTRA_MSG "extramsg"

#define SZ_MSG_REBOOT_AND_UPGRADE "Please reboot the system and upgrade immediately."

extern "C" {
/* Replaces the "extramsg" key of the message file. */
int UPDTSetExtraMessage(const char *szMessage);
}

#endif
