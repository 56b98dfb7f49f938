/* Code page 866 text for a UTF-8 terminal or record. */
#ifndef EMU_CP866_H
#define EMU_CP866_H

#include <string>
#include <string_view>

namespace emu {

/* Each byte as its character in UTF-8; CR LF becomes LF. */
std::string cp866_to_utf8(std::string_view text);

} // namespace emu

#endif
