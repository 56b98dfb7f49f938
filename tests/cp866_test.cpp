/* make run shows the program's code page 866 text on a UTF-8 terminal. */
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
