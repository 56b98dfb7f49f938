/* What a report line must hold, worked out apart from the runtime's code. */
#ifndef TESTS_REPORT_H
#define TESTS_REPORT_H

#include <cstdint>
#include <string>

namespace expect {

/* The caption of counter n in code page 866, up to the blank after the colon. */
inline std::string caption(int counter)
{
	std::string c = "\x91\xAB\xAE\xA2\xAE\x20\xE1\xAE\xE1\xE2\xAE\xEF\xAD\xA8\xEF\x20"
			"\xAA\xA0\xAD\xA0\xAB\xA0\x20";
	c += (char)('0' + counter);
	c += ": ";
	return c;
}

/* Base 2 without leading zeros. */
inline std::string binary(uint8_t v)
{
	std::string s;

	for (int bit = 7; bit >= 0; bit--)
		if (!s.empty() || v >> bit & 1 || bit == 0)
			s += (char)('0' + (v >> bit & 1));
	return s;
}

inline std::string line(int counter, uint8_t status)
{
	return caption(counter) + binary(status) + "\r\n";
}

} // namespace expect

#endif
