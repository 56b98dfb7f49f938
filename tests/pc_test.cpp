/* The simulated PC as boot leaves it: counter 0 at the phase its Config gives. */
#include <gtest/gtest.h>

#include "pc.h"

namespace {

TEST(PcBoot, Counter0StartsAtItsPhase)
{
	struct {
		sim::Config::Bios bios;
		uint32_t count;
		int64_t phase;
		uint16_t counting; /* counter 0's count at the start */
		bool out;
		sim::OddSquare odd = sim::OddSquare::DataSheet;
	} cases[] = {
	    {sim::Config::Bios::Qemu, 65536, 0, 0, true}, /* mode 2: 65536 shows as 0 */
	    {sim::Config::Bios::Qemu, 65536, 1, 65535, true},
	    {sim::Config::Bios::Qemu, 1193, 1000, 193, true},
	    {sim::Config::Bios::Ibm, 65536, 100, 65536 - 200, true}, /* mode 3: by twos */
	    {sim::Config::Bios::Ibm, 65536, 32768 + 100, 65536 - 200, false},
	    {sim::Config::Bios::Ibm, 1704, 1703, 2, false},
	    {sim::Config::Bios::Ibm, 1193, 0, 1192, true}, /* an odd count's high half */
	    {sim::Config::Bios::Ibm, 1193, 0, 1194, true, sim::OddSquare::OlderParts},
	};
	for (const auto &k : cases) {
		sim::Config c;
		c.bios = k.bios;
		c.counter0_count = k.count;
		c.counter0_phase = k.phase;
		c.odd_square = k.odd;
		sim::Pc pc(c);
		EXPECT_EQ(pc.pit().count(0), k.counting) << k.count << " at " << k.phase;
		EXPECT_EQ(pc.pit().out(0), k.out) << k.count << " at " << k.phase;
		EXPECT_EQ(pc.now(), (uint64_t)k.phase + 1) << "the load's pulse, then the phase";
	}

	sim::Config past;
	past.counter0_count = 1193;
	past.counter0_phase = 1193;
	EXPECT_THROW(sim::Pc{past}, sim::ModelError);
}

TEST(PcBoot, WithoutAPhaseBootTakes123457Clocks)
{
	sim::Config c;
	c.bios = sim::Config::Bios::Qemu;
	sim::Pc pc(c);
	EXPECT_EQ(pc.now(), 123457u);
	EXPECT_EQ(pc.pit().count(0), (uint16_t)(65536 - (123456 - 65536)));
}

} // namespace
