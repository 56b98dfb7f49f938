/* Counts in words: "1 line", "3 lines". */
#ifndef EMU_WORDS_H
#define EMU_WORDS_H

#include <string>

namespace emu {

/* n and the noun, in the plural unless n is 1 (or -1): `one` plus "s",
 * or `many` where the plural is not that. */
inline std::string count_of(long long n, const std::string &one, const std::string &many = "")
{
	return std::to_string(n) + " " +
	       (n == 1 || n == -1 ? one
		: many.empty()	  ? one + "s"
				  : many);
}

} // namespace emu

#endif
