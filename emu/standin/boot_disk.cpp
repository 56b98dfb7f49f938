/*
 * Builds a bootable floppy by extending the disk of make_standin_disk with a font, and turns a
 * dump of text memory back into lines. The floppy's config sector is patched after that disk is
 * made, because the font's place depends on the program's size.
 */
#include "boot_disk.h"

#include <algorithm>

#include "disk.h"
#include "standin.h"

namespace emu {

std::vector<uint8_t> make_boot_floppy(const std::vector<uint8_t> &com,
				      const std::vector<uint8_t> &font, std::string &error)
{
	const size_t sector = 512;

	if (font.size() != (size_t)FONT_SECTORS * sector) {
		error = "a font of " + std::to_string(font.size()) + " bytes, not 256 glyphs of " +
			std::to_string(FONT_GLYPH_BYTES);
		return {};
	}
	StandinConfig c;
	c.flags = CFG_SCREEN;
	std::vector<uint8_t> disk = make_standin_disk(com, c);
	/* the font in the sectors after the program's */
	const size_t cfg = standin_image.size(),
		     font_at = cfg + sector + (com.size() + sector - 1) / sector * sector;
	// A sector number counted from the disk's start, low byte first. A 1000-byte program rounds up
	// to 1024, so the font starts three sectors after cfg.
	const size_t lba = font_at / sector;
	disk[cfg + CFG_FONT_LBA] = (uint8_t)lba;
	disk[cfg + CFG_FONT_LBA + 1] = (uint8_t)(lba >> 8);
	disk.resize(boot_floppy_bytes);
	std::copy(font.begin(), font.end(), disk.begin() + (long)font_at);
	return disk;
}

std::vector<std::string> text_rows(const std::string &text_screen)
{
	std::vector<std::string> rows;
	const size_t row_bytes = text_columns * 2;
	for (size_t at = 0; at + row_bytes <= text_screen.size(); at += row_bytes) {
		std::string row;
		for (size_t i = 0; i < row_bytes;
		     i += 2) /* the character; its attribute after it */
			row += text_screen[at + i];
		// Blank rows stay in the result as empty strings, so an index is still the screen's row.
		while (!row.empty() && (row.back() == ' ' || row.back() == '\0'))
			row.pop_back();
		rows.push_back(row);
	}
	return rows;
}

} // namespace emu
