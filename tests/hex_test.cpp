/* Bytes, ports and words as the messages and the page show them. */
#include <gtest/gtest.h>

#include "../hw/hex.h"

namespace {

TEST(Hex, AtLeastTheDigitsAskedAndNoneCut)
{
	const struct {
		unsigned value;
		int digits;
		const char *shown;
	} rows[] = {
	    {0x43, 2, "0x43"},	 {0x5, 2, "0x05"},	{0x3F8, 2, "0x3F8"},
	    {0x40, 4, "0x0040"}, {0xFFFF, 4, "0xFFFF"}, {0x12345, 4, "0x12345"},
	};
	for (const auto &r : rows)
		EXPECT_EQ(hw::hex(r.value, r.digits), r.shown) << r.value << ", " << r.digits;
	EXPECT_EQ(hw::hex(0xB6), "0xB6") << "two digits unless asked";
}

} // namespace
