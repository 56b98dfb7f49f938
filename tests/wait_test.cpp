/*
 * The 4000 ms wait on simulated PCs whose counter 0 and BIOS tick stand as
 * a BIOS, a crashed game or a TSR left them, with polls as fast as the code
 * runs, held up once, or spaced far apart. Each row prints its error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "../runtime/rt.h"
#include "pc.h"

namespace {

using Tick = sim::Config::Tick;

enum class Bound {
	Near1ms,   /* within 1 ms */
	Near4ms,   /* within 4 ms */
	NeverEarly /* not early, and over by at most the longest poll gap + 110 ms */
};

struct Row {
	std::string name;
	bool mode3;
	uint32_t count;
	Tick tick;
	double poll_gap_ms; /* polls spaced this far apart; 0: as fast as the code runs */
	double stall_at_ms; /* into the wait, or < 0: never held up */
	double stall_ms;
	Bound bound;
	uint64_t irq_clocks = 0; /* the IRQ 0 handler's time */
	uint32_t jitter = 0;	 /* clocks more, at random, for each port access */
};

void PrintTo(const Row &r, std::ostream *o)
{
	*o << r.name;
}

const char *tick_name(Tick t)
{
	return t == Tick::EveryIrq ? "Follows" : t == Tick::Chained ? "Chained" : "Masked";
}

std::vector<Row> rows()
{
	std::vector<Row> v;
	auto mode = [](bool m3) { return std::string(m3 ? "Mode3" : "Mode2"); };

	for (bool m3 : {false, true})
		v.push_back({"Count65536" + mode(m3) + "Bios", m3, 65536, Tick::EveryIrq, 0, -1, 0,
			     Bound::Near1ms});
	for (Tick tick : {Tick::EveryIrq, Tick::Chained})
		for (uint32_t n : {1193u, 1194u, 11932u, 32768u, 59659u, 65535u})
			for (bool m3 : {false, true})
				v.push_back(
				    {"Count" + std::to_string(n) + mode(m3) + tick_name(tick), m3,
				     n, tick, 0, -1, 0, Bound::Near4ms});
	for (bool m3 : {false, true}) {
		for (double at : {0.01, 2000.0})
			v.push_back({"Count65536" + mode(m3) +
					 (at < 1 ? "HeldUp1sAtStart" : "HeldUp1sMidway"),
				     m3, 65536, Tick::EveryIrq, 0, at, 1000, Bound::NeverEarly});
		for (double gap : {27.6, 55.1, 100.0}) {
			char g[16];
			std::snprintf(g, sizeof(g), "%.1f", gap);
			std::string gs = g;
			std::replace(gs.begin(), gs.end(), '.', '_');
			v.push_back({"Count65536" + mode(m3) + "PollsEvery" + gs + "ms", m3, 65536,
				     Tick::EveryIrq, gap, -1, 0, Bound::NeverEarly});
		}
	}
	/* beyond the required rows: a fast counter 0 and a held-up poll */
	for (Tick tick : {Tick::EveryIrq, Tick::Chained})
		for (uint32_t n : {1193u, 11932u})
			for (bool m3 : {false, true})
				for (double at : {0.01, 2000.0})
					v.push_back(
					    {"Count" + std::to_string(n) + mode(m3) +
						 tick_name(tick) +
						 (at < 1 ? "HeldUp1sAtStart" : "HeldUp1sMidway"),
					     m3, n, tick, 0, at, 1000, Bound::NeverEarly});
	/* a handler of 20 us on every IRQ 0 and polls that jitter */
	for (uint32_t n : {65536u, 1193u, 1704u, 11932u})
		for (bool m3 : {false, true})
			v.push_back({"Count" + std::to_string(n) + mode(m3) + "HandlerAndJitter",
				     m3, n, Tick::EveryIrq, 0, -1, 0,
				     n == 65536 ? Bound::Near1ms : Bound::Near4ms, 24, 5});
	/* the BIOS's 65536 under a slower handler and polls that jitter more,
	 * which hide the top counts after a reload */
	for (bool m3 : {false, true})
		v.push_back({"Count65536" + mode(m3) + "SlowHandler", m3, 65536, Tick::EveryIrq, 0,
			     -1, 0, Bound::Near1ms, 30, 60});
	/* and held up for a few of a fast counter's periods */
	for (double st : {6.3, 9.3})
		for (uint32_t n : {1193u, 1704u, 59659u})
			for (bool m3 : {false, true})
				v.push_back({"Count" + std::to_string(n) + mode(m3) +
						 "HandlerHeldUp" + std::to_string((int)st) + "ms",
					     m3, n, Tick::EveryIrq, 0, 1000.0, st, Bound::Near4ms,
					     24, 5});
	/* and polls whose spacing jitters by up to 0.6 ms, past half a period */
	for (uint32_t n : {1193u, 1704u})
		for (bool m3 : {false, true})
			v.push_back(
			    {"Count" + std::to_string(n) + mode(m3) + "HandlerAndWildJitter", m3, n,
			     Tick::EveryIrq, 0, -1, 0, Bound::Near4ms, 24, 240});
	for (bool m3 : {false, true})
		v.push_back({"Count65536" + mode(m3) + "Irq0Masked", m3, 65536, Tick::Masked, 0, -1,
			     0, Bound::Near1ms});
	return v;
}

uint64_t clocks(double ms)
{
	return (uint64_t)std::llround(ms * sim::kClockHz / 1000);
}

double ms(uint64_t clocks)
{
	return clocks * 1000.0 / sim::kClockHz;
}

class Wait : public testing::TestWithParam<Row>
{
};

TEST_P(Wait, FourSecondsByThePcsClock)
{
	const Row &r = GetParam();
	sim::Config c;
	c.bios = r.mode3 ? sim::Config::Bios::Ibm : sim::Config::Bios::Qemu;
	c.counter0_count = r.count;
	c.tick = r.tick;
	if (r.poll_gap_ms > 0)
		c.clocks_per_access = clocks(r.poll_gap_ms) / 3; /* a poll is three accesses */
	c.time_limit = clocks(60000);
	c.clocks_per_irq = r.irq_clocks;
	c.access_jitter = r.jitter;
	if (r.stall_at_ms >= 0) {
		/* the PC is deterministic: a first one tells when the wait starts */
		sim::Pc probe(c);
		probe.call(rt::start);
		c.stall_at = (int64_t)(probe.now() + clocks(r.stall_at_ms));
		c.stall_clocks = clocks(r.stall_ms);
	}
	sim::Pc run(c);
	uint64_t begin = 0, end = 0;
	size_t first = 0;
	run.call([&] {
		rt::start();
		first = run.trace().size();
		begin = run.now();
		rt::delay(4000);
		end = run.now();
	});

	/* the wait only latches and reads counter 0 */
	const auto &t = run.trace();
	ASSERT_EQ((t.size() - first) % 3, 0u);
	uint64_t gap = 0;
	for (size_t i = first; i < t.size(); i += 3) {
		ASSERT_TRUE(t[i].out && t[i].port == 0x43 && t[i].value == 0x00) << "access " << i;
		ASSERT_TRUE(!t[i + 1].out && t[i + 1].port == 0x40) << "access " << i + 1;
		ASSERT_TRUE(!t[i + 2].out && t[i + 2].port == 0x40) << "access " << i + 2;
		if (i > first)
			gap = std::max(gap, t[i].time - t[i - 3].time);
	}

	double error = ms(end - begin) - 4000.0;
	std::printf("| %-44s | %+10.4f ms | longest poll gap %8.3f ms |\n", r.name.c_str(), error,
		    ms(gap));
	switch (r.bound) {
	case Bound::Near1ms:
		EXPECT_NEAR(error, 0.0, 1.0);
		break;
	case Bound::Near4ms:
		EXPECT_NEAR(error, 0.0, 4.0);
		break;
	case Bound::NeverEarly:
		EXPECT_GE(error, 0.0);
		EXPECT_LE(error, ms(gap) + 110.0);
		break;
	}
}

INSTANTIATE_TEST_SUITE_P(Counter0, Wait, testing::ValuesIn(rows()),
			 [](const testing::TestParamInfo<Row> &i) { return i.param.name; });

} // namespace
