/*
 * Turns a console font file into 256 glyphs of 16 bytes in code page 866 order. The file is read
 * whole and uncompressed, parsed into a Psf holding the glyph bytes and a map from character to
 * glyph number, and each code page byte is then looked up by its character. The steps run in that
 * order, each on the last one's result, and the first failure stops the chain with its reason in
 * error.
 */
#include "psf_font.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <zlib.h>

#include "cp866.h"

namespace dist {

namespace {

const unsigned psf1_512 = 1, psf1_table = 2 | 4; /* PSF 1's mode bits */
const size_t psf1_header = 4, psf2_header = 32;
const uint32_t psf2_table = 1; /* PSF 2's flag */

// The caller makes sure four bytes are there. Each goes through uint8_t first, since a signed char
// of 0x80 or more would spread its sign over the higher bytes.
uint32_t le32(const std::string &b, size_t at)
{
	return (uint32_t)(uint8_t)b[at] | (uint32_t)(uint8_t)b[at + 1] << 8 |
	       (uint32_t)(uint8_t)b[at + 2] << 16 | (uint32_t)(uint8_t)b[at + 3] << 24;
}

/* One UTF-8 character at `at`, moved past; U+FFFD for a broken one. */
char32_t utf8_char(const std::string &s, size_t &at)
{
	const auto b = (uint8_t)s[at++];
	// The lead byte tells how many continuation bytes follow; 0x80 to 0xBF cannot lead, hence -1.
	int more = b < 0x80 ? 0 : b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : -1;
	if (more < 0)
		return 0xfffd;
	// The mask keeps the lead byte's payload: for D0 90, more is 1, 0xD0 & 0x1F is 0x10, and
	// shifting in 0x10 gives U+0410.
	char32_t c = more ? b & (0x3f >> more) : b;
	for (; more > 0; more--) {
		// The byte that breaks the character is not consumed, so a 0xFF ending the glyph's list is
		// still seen by psf2_unicode.
		if (at >= s.size() || ((uint8_t)s[at] & 0xc0) != 0x80)
			return 0xfffd;
		c = c << 6 | ((uint8_t)s[at++] & 0x3f);
	}
	return c;
}

/* PSF 1's table: for each glyph 16-bit characters up to 0xFFFF; a
 * sequence (0xFFFE, then combined characters) names no one character. */
bool psf1_unicode(const std::string &b, size_t at, Psf &psf)
{
	for (unsigned g = 0; g < psf.count; g++) {
		bool sequence = false;
		for (;;) {
			if (at + 2 > b.size())
				return false;
			const char32_t c = (uint8_t)b[at] | (uint8_t)b[at + 1] << 8;
			at += 2;
			if (c == 0xffff)
				break;
			// Once set, sequence lasts until this glyph's 0xFFFF. emplace keeps the first glyph
			// listed for a character when a later one repeats it.
			if (c == 0xfffe)
				sequence = true;
			else if (!sequence)
				psf.unicode.emplace(c, g);
		}
	}
	return true;
}

/* PSF 2's table: for each glyph UTF-8 characters up to 0xFF; 0xFE
 * starts a sequence. */
bool psf2_unicode(const std::string &b, size_t at, Psf &psf)
{
	for (unsigned g = 0; g < psf.count; g++) {
		bool sequence = false;
		for (;;) {
			if (at >= b.size())
				return false;
			const auto c = (uint8_t)b[at];
			// 0xFF and 0xFE never occur in UTF-8, so they can be tested before decoding.
			if (c == 0xff) {
				at++;
				break;
			}
			if (c == 0xfe) {
				at++;
				sequence = true;
				continue;
			}
			// Decoded even inside a sequence, to move past it.
			char32_t u = utf8_char(b, at);
			if (!sequence)
				psf.unicode.emplace(u, g);
		}
	}
	return true;
}

} // namespace

bool read_psf(const std::string &b, Psf &psf, std::string &error)
{
	psf = Psf{};
	size_t glyphs_at = 0;
	bool table = false, psf2 = false;

	if (b.size() >= psf1_header && (uint8_t)b[0] == 0x36 && (uint8_t)b[1] == 0x04) {
		const auto mode = (uint8_t)b[2];
		psf.width = 8;
		psf.height = psf.glyph_bytes = (uint8_t)b[3];
		psf.count = mode & psf1_512 ? 512 : 256;
		table = (mode & psf1_table) != 0;
		glyphs_at = psf1_header;
	} else if (b.size() >= psf2_header && le32(b, 0) == 0x864ab572) {
		psf2 = true;
		glyphs_at = le32(b, 8);
		table = (le32(b, 12) & psf2_table) != 0;
		psf.count = le32(b, 16);
		psf.glyph_bytes = le32(b, 20);
		psf.height = le32(b, 24);
		psf.width = le32(b, 28);
		// Rows are padded to whole bytes: 8x16 takes 16 bytes a glyph, 9x16 takes 32.
		if (glyphs_at < psf2_header || psf.count > 65536 || psf.width == 0 ||
		    psf.width > 64 || psf.glyph_bytes != psf.height * ((psf.width + 7) / 8)) {
			error = "its PSF 2 header does not add up";
			return false;
		}
	} else {
		error = "not a PSF console font (version 1 or 2)";
		return false;
	}
	// The table starts right after the last glyph: 512 PSF 1 glyphs of 16 bytes end at 4 + 8192 =
	// 8196.
	const size_t glyphs_end = glyphs_at + (size_t)psf.count * psf.glyph_bytes;
	if (psf.glyph_bytes == 0 || glyphs_end > b.size()) {
		error = "it ends within its glyphs";
		return false;
	}
	psf.glyphs.assign(b.begin() + (long)glyphs_at, b.begin() + (long)glyphs_end);
	if (!table) {
		error = "it has no Unicode table";
		return false;
	}
	if (!(psf2 ? psf2_unicode(b, glyphs_end, psf) : psf1_unicode(b, glyphs_end, psf))) {
		error = "its Unicode table is cut short";
		return false;
	}
	return true;
}

bool read_font_file(const std::filesystem::path &file, std::string &bytes, std::string &error)
{
	// gzopen also reads files that are not compressed, passing their bytes through as they are.
	std::unique_ptr<gzFile_s, int (*)(gzFile)> f(gzopen(file.c_str(), "rb"), gzclose);
	bytes.clear();
	if (!f) {
		error = "cannot open " + file.string();
		return false;
	}
	char buf[65536];
	int n;
	while ((n = gzread(f.get(), buf, sizeof buf)) > 0 && bytes.size() < (64u << 20))
		bytes.append(buf, (size_t)n);
	// gzread gives 0 at the end of the file and -1 on an error, so n must outlive the loop.
	if (n < 0) {
		error = "cannot read " + file.string() + " (not gzip as it says?)";
		return false;
	}
	return true;
}

char32_t cp866_char(uint8_t byte)
{
	const std::string u = emu::cp866_to_utf8(std::string(1, (char)byte), true);
	size_t at = 0;
	return u.empty() ? 0xfffd : utf8_char(u, at);
}

bool cp866_glyphs(const Psf &psf, std::vector<uint8_t> &font, std::string &error)
{
	const unsigned rows = 16;

	// With read_psf's checks, this size also means 16 bytes a glyph, which the copy below relies
	// on.
	if (psf.width != 8 || psf.height != rows) {
		error = "its glyphs are " + std::to_string(psf.width) + "x" +
			std::to_string(psf.height) + ", not 8x16 as the VGA's text mode takes";
		return false;
	}
	// Bytes the loop skips, the control codes and 0x7F, keep these zeros and stay blank.
	font.assign(size_t{256} * rows, 0);
	std::string missing;
	for (unsigned b = 0x20; b < 256; b++) {
		if (b == 0x7f)
			continue;
		const char32_t c = cp866_char((uint8_t)b);
		auto g = psf.unicode.find(c);
		// Goes on after a missing glyph so that the error lists them all.
		if (g == psf.unicode.end()) {
			char name[32];
			std::snprintf(name, sizeof name, "%s0x%02X (U+%04X)",
				      missing.empty() ? "" : ", ", b, (unsigned)c);
			missing += name;
			continue;
		}
		std::copy_n(psf.glyphs.begin() + (long)g->second * psf.glyph_bytes, rows,
			    font.begin() + (long)b * rows);
	}
	if (!missing.empty()) {
		error = "it has no glyph for code page 866's " + missing;
		return false;
	}
	return true;
}

bool cp866_font_file(const std::filesystem::path &file, std::vector<uint8_t> &font,
		     std::string &error)
{
	std::string bytes;
	Psf psf;
	return read_font_file(file, bytes, error) && read_psf(bytes, psf, error) &&
	       cp866_glyphs(psf, font, error);
}

} // namespace dist
