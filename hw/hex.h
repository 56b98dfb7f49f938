/*
 * A byte, a port or a word as every message and page shows it: 0x43,
 * 0x3F8, 0x0040 with four digits asked. Host code only (the C++ library).
 */
#ifndef HW_HEX_H
#define HW_HEX_H

#include <cstdio>
#include <string>

namespace hw {

inline std::string hex(unsigned value, int digits = 2)
{
	char b[16];
	std::snprintf(b, sizeof b, "0x%0*X", digits, value);
	return b;
}

} // namespace hw

#endif
