/* Code page 866 text for a UTF-8 terminal or record. */
#ifndef EMU_CP866_H
#define EMU_CP866_H

#include <string>
#include <string_view>

namespace emu {

/* Each byte as its character in UTF-8; CR LF becomes LF, unless every
 * byte is to be kept (a record of what was written). */
std::string cp866_to_utf8(std::string_view text, bool keep_cr = false);

/* A program's text made safe to show on a terminal or a page: TAB, LF
 * and CR as \t, \n and \r, every other control character (U+0000-U+001F,
 * U+007F) as \xNN and a backslash as \\, so that none acts (ESC [2J
 * would clear the screen) and none is lost; everything else kept. */
std::string escape_controls(const std::string &text);

/* UTF-8 text cut to its first `chars` characters, "..." added where it was cut. */
std::string utf8_clip(const std::string &text, size_t chars);

} // namespace emu

#endif
