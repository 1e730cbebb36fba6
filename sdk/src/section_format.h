/* The text of one section as it is written: "[name]\n" and one formatted line per entry of
 * the hash, in slot order. */
#ifndef TARNSDK_SECTION_FORMAT_H
#define TARNSDK_SECTION_FORMAT_H

#include <string>

#include "tarnsdk/szlist.h"

namespace tarnsdk {

/* The entry line format to use (null means the default), or null with code 0x4000. */
const char *accepted_section_format(const char *szFormat);

/* Builds the section text (no header line when the name is null, no entries when the hash is
 * null). A rejected format, or a line end inside the name, a key or a value (it would
 * smuggle further lines into the file), fails with code 0x0D00. */
bool build_section_text(const char *szSection, const TLIBSZHASH *pHash, const char *szFormat,
                        std::string &text);

} // namespace tarnsdk

#endif
