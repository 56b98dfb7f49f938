/* make run shows the program's code page 866 text on a UTF-8 terminal; the
 * verifier shows it with its control characters escaped. */
#include <gtest/gtest.h>

#include "cp866.h"

TEST(Cp866, LettersBoxesAndLineEnds)
{
	struct {
		std::string in, out;
	} cases[] = {
	    {"\x80\x9F\xA0\xAF", "АЯап"},
	    {"\xE0\xEF\xF0\xF1\xFC", "ряЁё№"},
	    {"\xB0\xBA\xC4\xDB\xDF", "░║─█▀"},
	    {"\xF2\xF7\xF8\xFB\xFD\xFE", "Єў°√¤■"},
	    {"\x91\xAB\xAE\xA2\xAE 2: 110110\r\n", "Слово 2: 110110\n"},
	    {"a\rb\n", "a\rb\n"}, /* only CR LF pairs fold */
	};
	for (const auto &k : cases)
		EXPECT_EQ(emu::cp866_to_utf8(k.in), k.out) << k.out;
}

TEST(Cp866, ControlsEscapedAndNothingLost)
{
	struct {
		std::string in, out;
	} cases[] = {
	    {"\x1b[2J\x1b[H", "\\x1B[2J\\x1B[H"}, /* clear the screen, cursor home */
	    {std::string("a\0b\x07\x7f", 5), "a\\x00b\\x07\\x7F"},
	    {"tab\there\r\n", "tab\\there\\r\\n"},
	    {"\\x1B as typed", "\\\\x1B as typed"}, /* not taken for an escape */
	    {"Слово ░ ~", "Слово ░ ~"},
	};
	for (const auto &k : cases)
		EXPECT_EQ(emu::escape_controls(k.in), k.out) << k.out;
}
