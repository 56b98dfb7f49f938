/* The code page 866 font: each byte's glyph picked from a console font by
 * its character, on small made-up fonts of both PSF versions and on the
 * font the boot floppy takes. */
#include <gtest/gtest.h>

#include "psf_font.h"

namespace {

const unsigned rows = 16;

/* Glyph g of a made-up font: every row the byte g, the last g ^ 0xff. */
std::string glyph(unsigned g, unsigned height = rows)
{
	std::string s(height, (char)g);
	s.back() = (char)(g ^ 0xff);
	return s;
}

std::string le16(unsigned v)
{
	return {(char)(v & 0xff), (char)(v >> 8)};
}

std::string le32(uint32_t v)
{
	return le16(v & 0xffff) + le16(v >> 16);
}

std::string utf8(char32_t c)
{
	std::string s;
	if (c < 0x80) {
		s += (char)c;
	} else if (c < 0x800) {
		s += (char)(0xc0 | c >> 6);
		s += (char)(0x80 | (c & 0x3f));
	} else {
		s += (char)(0xe0 | c >> 12);
		s += (char)(0x80 | ((c >> 6) & 0x3f));
		s += (char)(0x80 | (c & 0x3f));
	}
	return s;
}

/* For each glyph, its characters; the font's glyph g is glyph(g). */
using Table = std::vector<std::vector<char32_t>>;

std::string psf1(const Table &table, unsigned height = rows)
{
	std::string s = {0x36, 0x04, 2, (char)height}; /* 256 glyphs, a table */
	for (unsigned g = 0; g < table.size(); g++)
		s += glyph(g, height);
	for (const auto &chars : table) {
		for (char32_t c : chars)
			s += le16(c);
		s += le16(0xffff);
	}
	return s;
}

std::string psf2(const Table &table, unsigned height = rows)
{
	std::string s = le32(0x864ab572) + le32(0) + le32(32) + le32(1) +
			le32((uint32_t)table.size()) + le32(height) + le32(height) + le32(8);
	for (unsigned g = 0; g < table.size(); g++)
		s += glyph(g, height);
	for (const auto &chars : table) {
		for (char32_t c : chars)
			s += c == 0xfffe ? std::string(1, (char)0xfe) : utf8(c);
		s += (char)0xff;
	}
	return s;
}

/* A font whose glyph g is the character of byte 255 - g: byte b's
 * glyph must be glyph(255 - b). */
Table reversed()
{
	Table t(256);
	for (unsigned g = 0; g < 256; g++)
		t[g] = {dist::cp866_char((uint8_t)(255 - g))};
	return t;
}

struct Format {
	const char *name;
	std::string (*make)(const Table &, unsigned);
};
const Format formats[] = {{"PSF1", psf1}, {"PSF2", psf2}};

class FontFormats : public testing::TestWithParam<Format>
{
};

TEST_P(FontFormats, EachPrintableBytesGlyphIsItsCharactersAndControlsAreBlank)
{
	dist::Psf psf;
	std::string error;
	std::vector<uint8_t> font;
	ASSERT_TRUE(dist::read_psf(GetParam().make(reversed(), rows), psf, error)) << error;
	ASSERT_TRUE(dist::cp866_glyphs(psf, font, error)) << error;
	ASSERT_EQ(font.size(), 256 * rows);
	for (unsigned b = 0; b < 256; b++) {
		SCOPED_TRACE(b);
		const std::string got(font.begin() + (long)b * rows,
				      font.begin() + (long)(b + 1) * rows);
		const bool control = b < 0x20 || b == 0x7f;
		EXPECT_EQ(got, control ? std::string(rows, '\0') : glyph(255 - b));
	}
}

TEST_P(FontFormats, AMissingCharacterIsNamedAndASequenceNamesNone)
{
	Table t = reversed();
	t[255 - 0x86] = {};		  /* Ж: no character */
	t[255 - 0x87] = {0xfffe, 0x0417}; /* З: only within a sequence */
	t[255 - 0x41].push_back(0x0391);  /* A's glyph as Greek Alpha too: no harm */
	dist::Psf psf;
	std::string error;
	std::vector<uint8_t> font;
	ASSERT_TRUE(dist::read_psf(GetParam().make(t, rows), psf, error)) << error;
	EXPECT_FALSE(dist::cp866_glyphs(psf, font, error));
	EXPECT_NE(error.find("0x86 (U+0416), 0x87 (U+0417)"), std::string::npos) << error;
}

TEST_P(FontFormats, FontsOtherThan8x16AndBrokenOnesAreRefused)
{
	const std::string whole = GetParam().make(reversed(), rows);
	const struct {
		const char *what;
		std::string bytes;
		bool reads; /* read_psf takes it; cp866_glyphs must not */
		const char *says;
	} cases[] = {
	    {"8x8", GetParam().make(reversed(), 8), true, "8x8, not 8x16"},
	    {"cut in its glyphs", whole.substr(0, 100), false, "ends within its glyphs"},
	    {"cut in its table", whole.substr(0, whole.size() - 3), false, "cut short"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		dist::Psf psf;
		std::string error;
		std::vector<uint8_t> font;
		bool ok = dist::read_psf(c.bytes, psf, error);
		EXPECT_EQ(ok, c.reads) << error;
		if (ok) {
			EXPECT_FALSE(dist::cp866_glyphs(psf, font, error));
		}
		EXPECT_NE(error.find(c.says), std::string::npos) << error;
	}
}

INSTANTIATE_TEST_SUITE_P(Psf, FontFormats, testing::ValuesIn(formats),
			 [](const testing::TestParamInfo<Format> &i) { return i.param.name; });

TEST(Font, NoConsoleFontNoTableNoFont)
{
	std::string table_less = psf1(reversed());
	table_less[2] = 0; /* mode: 256 glyphs, no table */
	const struct {
		const char *what;
		std::string bytes;
		const char *says;
	} cases[] = {
	    {"text", "hello, world\n", "not a PSF"},
	    {"no table", table_less, "no Unicode table"},
	    {"empty", "", "not a PSF"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		dist::Psf psf;
		std::string error;
		EXPECT_FALSE(dist::read_psf(c.bytes, psf, error));
		EXPECT_NE(error.find(c.says), std::string::npos) << error;
	}
}

/* Debian's font: Б (0x81) is its glyph of U+0411, not B's; the box
 * drawing (0xC9, ╔) is there too. */
TEST(Font, TheConsoleFontGivesEveryCodePage866Glyph)
{
	dist::Psf psf;
	std::string bytes, error;
	std::vector<uint8_t> font;
	ASSERT_TRUE(dist::read_font_file(CONSOLE_FONT, bytes, error)) << error;
	ASSERT_TRUE(dist::read_psf(bytes, psf, error)) << error;
	ASSERT_TRUE(dist::cp866_glyphs(psf, font, error)) << error;
	auto of_byte = [&](unsigned b) {
		return std::string(font.begin() + (long)b * rows,
				   font.begin() + (long)(b + 1) * rows);
	};
	auto of_char = [&](char32_t c) {
		const unsigned g = psf.unicode.at(c);
		return std::string(psf.glyphs.begin() + (long)g * psf.glyph_bytes,
				   psf.glyphs.begin() + (long)g * psf.glyph_bytes + rows);
	};
	EXPECT_EQ(dist::cp866_char(0x81), U'\u0411');
	EXPECT_EQ(of_byte(0x81), of_char(0x0411));
	EXPECT_NE(of_byte(0x81), of_byte('B'));
	EXPECT_EQ(of_byte(0xc9), of_char(0x2554));
	EXPECT_EQ(of_byte('A'), of_char('A'));
	EXPECT_NE(of_byte('A'), std::string(rows, '\0'));
}

} // namespace
