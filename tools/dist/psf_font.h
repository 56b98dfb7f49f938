/*
 * Code page 866's glyphs from a Linux console font: a PSF file (version
 * 1 or 2) with a Unicode table, such as Debian's console-setup-linux
 * ships. Each byte's character is found by iconv from code page 866,
 * its glyph by the font's table.
 */
#ifndef DIST_PSF_FONT_H
#define DIST_PSF_FONT_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace dist {

struct Psf {
	unsigned width = 0, height = 0, count = 0;
	unsigned glyph_bytes = 0;	      /* rows of (width + 7) / 8 bytes */
	std::vector<uint8_t> glyphs;	      /* count of them */
	std::map<char32_t, unsigned> unicode; /* a character's glyph */
};

/* The font in `bytes` (uncompressed); false and why if it is none. */
bool read_psf(const std::string &bytes, Psf &psf, std::string &error);

/* A font file, gzip-compressed or not; false and why if it cannot be read. */
bool read_font_file(const std::filesystem::path &file, std::string &bytes, std::string &error);

/* The character of a code page 866 byte, by iconv. */
char32_t cp866_char(uint8_t byte);

/* 256 glyphs of 8x16 pixels, one a byte of code page 866 in its order:
 * the font's glyph for each printable byte (0x20 to 0xFF but 0x7F), blank
 * ones for the control bytes. False, naming the characters, if the font
 * lacks any, or is not 8 pixels wide and 16 high. */
bool cp866_glyphs(const Psf &psf, std::vector<uint8_t> &font, std::string &error);

/* All three: a font file's code page 866 glyphs; false and why if not. */
bool cp866_font_file(const std::filesystem::path &file, std::vector<uint8_t> &font,
		     std::string &error);

} // namespace dist

#endif
