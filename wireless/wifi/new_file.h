/* Files written whole in fixed places that others could prepare in advance. */
#ifndef TARNWIRELESS_WIFI_NEW_FILE_H
#define TARNWIRELESS_WIFI_NEW_FILE_H

#include <string>
#include <sys/types.h>

namespace tarnwireless::wifi {

/* Replaces a file by a new one created exclusively, never through a link, with the mode given
 * from the start: true once the whole text is on disk. */
bool WriteNewFile(const std::string &path, const std::string &text, mode_t mode);

} // namespace tarnwireless::wifi

#endif
