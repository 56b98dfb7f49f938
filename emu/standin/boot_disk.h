/* A floppy that boots a PC with no DOS into a program, the screen its
 * console (CFG_SCREEN, screen.S). */
#ifndef EMU_STANDIN_BOOT_DISK_H
#define EMU_STANDIN_BOOT_DISK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

constexpr size_t boot_floppy_bytes = 1474560; /* 1.44 MB: 80 tracks, 2 heads, 18 sectors */

/* A VGA's text memory: 80x25 characters, each with its attribute. */
constexpr uint32_t text_screen_address = 0xb8000;
constexpr size_t text_columns = 80, text_screen_bytes = text_columns * 25 * 2;

/* Text memory as rows of characters (code page 866 bytes), trailing
 * blanks cut. */
std::vector<std::string> text_rows(const std::string &text_screen);

/* Where the stand-in's screen_end starts, as a linear address: on such a
 * disk the program's run is over there, with its return code in AL. */
extern const uint32_t standin_screen_end;
/* And its resident_end, the halt loop of a program that ended by staying
 * resident (INT 27h, INT 21h AH=31h), its return code in AL. */
extern const uint32_t standin_resident_end;

/* The stand-in, its config, the program and the font (256 glyphs of
 * FONT_GLYPH_BYTES in code page 866's order) on a 1.44 MB floppy. Empty,
 * with why, if the font is not such a one. */
std::vector<uint8_t> make_boot_floppy(const std::vector<uint8_t> &com,
				      const std::vector<uint8_t> &font, std::string &error);

} // namespace emu

#endif
