/*
 * The 4000 ms wait, timed by the verifier's judge on simulated PCs whose
 * counter 0 and BIOS tick stand as a BIOS, a crashed game or a TSR left
 * them: every count from 2 to 65536 in mode 2 and mode 3 (odd ones in mode
 * 3 as the data sheet and as older parts count them), from eight places in
 * counter 0's period, on a fast PC and a slow 386, with IRQ 0 handlers of
 * 2 to 100 us, polls held up or spaced far apart. Each row runs on the host
 * build of the runtime and on the shipped bytes (PITDEMO.COM on the
 * simulated CPU), and is held to its bound:
 *
 * - every row: never early, at most 0.01 ms under 4000 (the 2 ppm between
 *   1193180 and 1193182 Hz); counts of 65025 to 65535, which the wait takes
 *   as the BIOS's 65536, early by at most what that makes;
 * - the BIOS's 65536: within 1 ms at every speed;
 * - any count polled ten times a period or more: within 1 ms, plus what the
 *   polls cannot see at each reload (see hidden_clocks);
 * - held up once: as the row would be, plus the time held up and 110 ms;
 * - polls spaced: at most three of the longest gap and two periods (and
 *   a half in mode 3), plus 1 ms (see check).
 *
 * Each row prints its error; the suites' last lines give the worst of each
 * group.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cpu/com_run.h"
#include "pc.h"
#include "sim_judge.h"

namespace {

using Tick = sim::Config::Tick;

enum class Speed { Fast, Slow386 };
enum class Hold { None, HeldUpAtStart, HeldUpMidway, Spaced };

struct Row {
	std::string name;
	uint32_t count;
	bool mode3;
	sim::OddSquare odd = sim::OddSquare::DataSheet;
	int phase = 0; /* eighths of counter 0's period at the program's start */
	Speed speed = Speed::Fast;
	Tick tick = Tick::EveryIrq;
	double handler_us = 0; /* the IRQ 0 handler's time */
	Hold hold = Hold::None;
	double gap_ms = 0; /* held up this long once, or polls spaced this far */
};

void PrintTo(const Row &r, std::ostream *o)
{
	*o << r.name;
}

uint64_t clocks(double ms)
{
	return (uint64_t)std::llround(ms * sim::kClockHz / 1000);
}

double ms_of(double clocks)
{
	return clocks * 1000.0 / sim::kClockHz;
}

/* The counts of the table: the edges (65025 is the lowest the wait takes
 * as 65536) and common rates, and 20 more drawn. */
std::vector<uint32_t> counts()
{
	std::vector<uint32_t> v = {2,	  3,	 100,	1193,  1194,  1704,  11932, 16384,
				   32767, 32768, 59659, 65024, 65025, 65534, 65535, 65536};
	std::mt19937 gen(8254);
	std::uniform_int_distribution<uint32_t> any(2, 65536);
	for (int i = 0; i < 20; i++)
		v.push_back(any(gen));
	return v;
}

std::string name_of(const Row &r)
{
	std::string n = "Count" + std::to_string(r.count) + (r.mode3 ? "Mode3" : "Mode2");
	if (r.mode3 && (r.count & 1) && r.odd == sim::OddSquare::OlderParts)
		n += "Older";
	n += r.speed == Speed::Fast ? "Fast" : "Slow386";
	n += r.tick == Tick::EveryIrq ? "" : r.tick == Tick::Chained ? "Chained" : "Masked";
	if (r.handler_us > 0)
		n += "Handler" + std::to_string((int)r.handler_us) + "us";
	const char *hold[] = {"", "HeldUpAtStart", "HeldUpMidway", "PollsSpaced"};
	n += hold[(int)r.hold];
	if (r.hold != Hold::None) {
		char g[16];
		std::snprintf(g, sizeof(g), "%gms", r.gap_ms);
		std::string gs = g;
		std::replace(gs.begin(), gs.end(), '.', '_');
		n += gs;
	}
	return n + "Phase" + std::to_string(r.phase);
}

Row row(uint32_t count, bool mode3, int phase, Speed speed, double handler_us = -1)
{
	Row r;
	r.count = count;
	r.mode3 = mode3;
	r.phase = phase;
	r.speed = speed;
	/* the BIOS's handler: a few microseconds on a fast PC, 100 on a slow 386 */
	r.handler_us = handler_us >= 0 ? handler_us : speed == Speed::Fast ? 2 : 100;
	return r;
}

/* The default run's rows on the CPU, all on the slow 386: the BIOS's
 * counter 0, a fast one, one polled a few times a period, held up and
 * spaced. (The fast PC's run of the BIOS's counter 0, in both modes, is
 * tests/cpu's OnTheCpu/Pitdemo, held to 1 ms.) */
bool quick_on_cpu(const Row &r)
{
	if (r.speed == Speed::Fast || r.tick != Tick::EveryIrq || r.handler_us != 100)
		return false;
	switch (r.hold) {
	case Hold::None:
		return r.count == 65536 || r.count == 1193 || (r.count == 100 && r.mode3);
	case Hold::HeldUpMidway:
		return r.count == 65536 && r.mode3;
	case Hold::HeldUpAtStart: /* its tick jumps before a fall is seen */
		return r.count == 1193 && r.mode3;
	case Hold::Spaced:
		return r.gap_ms > 50;
	}
	return false;
}

/* Every row, and the quick selection the default run takes. The CPU
 * takes seconds of the host's time for a run on a fast PC: its rows there
 * are fewer. */
std::vector<Row> table(bool quick, bool cpu)
{
	std::vector<Row> v;
	std::set<std::string> names;
	auto add = [&](Row r) { /* a row that two groups make runs once */
				r.name = name_of(r);
				if (cpu && !quick && r.speed == Speed::Fast &&
				    (r.phase % 4 || (r.count != 1193 && r.count != 65536)))
					return;
				if (cpu && quick && !quick_on_cpu(r))
					return;
				if (names.insert(r.name).second)
					v.push_back(r);
	};
	const std::vector<int> phases =
	    quick ? std::vector<int>{3} : std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7};
	const std::vector<uint32_t> all =
	    quick ? std::vector<uint32_t>{100, 1193, 1704, 11932, 65535, 65536} : counts();

	for (uint32_t n : all)
		for (bool m3 : {false, true})
			for (Speed s : {Speed::Fast, Speed::Slow386})
				for (int p : phases) {
					Row r = row(n, m3, p, s);
					add(r);
					if (m3 && (n & 1)) {
						r.odd = sim::OddSquare::OlderParts;
						add(r);
					}
				}
	/* a TSR chaining the BIOS clock (its handler on every interrupt), and
	 * IRQ 0 masked */
	for (uint32_t n : {1193u, 1704u, 11932u, 59659u, 65535u, 65536u})
		for (bool m3 : {false, true})
			for (Tick t : {Tick::Chained, Tick::Masked}) {
				if (quick && n != 1704 && n != 65536)
					continue;
				Row r = row(n, m3, 5, Speed::Fast, t == Tick::Masked ? 0 : 2);
				r.tick = t;
				add(r);
			}
	/* handlers from 2 to 100 us */
	for (uint32_t n : {1193u, 11932u, 65536u})
		for (bool m3 : {false, true})
			for (double h : {2.0, 10.0, 30.0, 100.0})
				for (Speed s : {Speed::Fast, Speed::Slow386})
					if (!quick || (n == 65536 && h == 30))
						add(row(n, m3, 2, s, h));
	/* held up once for a second, at the start and midway */
	for (uint32_t n : {1193u, 11932u, 65536u})
		for (bool m3 : {false, true})
			for (Tick t : {Tick::EveryIrq, Tick::Chained})
				for (Hold h : {Hold::HeldUpAtStart, Hold::HeldUpMidway})
					for (int p : phases) {
						if (quick && (t == Tick::Chained || n == 11932))
							continue;
						Row r = row(n, m3, p,
							    cpu ? Speed::Slow386 : Speed::Fast);
						r.tick = t;
						r.hold = h;
						r.gap_ms = 1000;
						add(r);
					}
	/* polls spaced far apart on the BIOS's counter 0 */
	for (bool m3 : {false, true})
		for (double g : {27.6, 55.1, 100.0})
			for (int p : phases) {
				Row r = row(65536, m3, p, cpu ? Speed::Slow386 : Speed::Fast);
				r.hold = Hold::Spaced;
				r.gap_ms = g;
				add(r);
			}
	return v;
}

sim::Config config_of(const Row &r, bool cpu)
{
	sim::Config c;
	c.bios = r.mode3 ? sim::Config::Bios::Ibm : sim::Config::Bios::Qemu;
	c.counter0_count = r.count;
	c.counter0_phase = (int64_t)r.count * r.phase / 8;
	c.odd_square = r.odd;
	c.tick = r.tick;
	c.time_limit = clocks(60000);
	c.clocks_per_irq = r.tick == Tick::Masked ? 0 : clocks(r.handler_us / 1000);
	/* a handler that cannot keep up with counter 0 is no PC's */
	if (c.clocks_per_irq * 2 >= r.count)
		c.clocks_per_irq = 0;
	if (!cpu) {
		/* the host build: time passes at port accesses only */
		c.clocks_per_access = r.speed == Speed::Fast ? 2 : 9;
		c.access_jitter = r.speed == Speed::Fast ? 1 : 4;
	}
	if (r.hold == Hold::Spaced)
		c.poll_hold = clocks(r.gap_ms);
	return c;
}

sim::Cpu cpu_of(const Row &r)
{
	return r.speed == Speed::Fast ? sim::Cpu::fast_pc() : sim::Cpu::slow_386();
}

/* Counts whose period a poll outlasts: the wait may run far beyond 4000 ms. */
bool tiny(const Row &r)
{
	return r.count < 64;
}

/* One run of the whole program on the row's PC. */
ComRun run_once(const Row &r, bool cpu, const sim::Config &c)
{
	if (cpu)
		return run_com_file(PITDEMO_COM, c, cpu_of(r));
	ComRun run{std::make_unique<sim::Pc>(c), {}};
	run.outcome = run.pc->run();
	return run;
}

/* Index of the wait's first poll: the first latch of counter 0 after the
 * report has read counter 2's status. */
size_t first_poll(const sim::Pc &pc)
{
	const auto &t = pc.trace();
	size_t i = 0;
	while (i < t.size() && !(!t[i].out && t[i].port == PORT_PIT_COUNTER2))
		i++;
	while (i < t.size() && !(t[i].out && t[i].port == PORT_PIT_MODE && t[i].value == 0))
		i++;
	return i;
}

/* What the wait did, and what its row allows. */
struct Measure {
	double error_ms = NAN;	/* the judge's wait less 4000 ms */
	double longest_gap = 0; /* clocks between two polls */
	double mean_gap = 0;	/* clocks a poll takes */
	double periods = 0;	/* counter 0's periods during the wait */
	std::string faults;
};

Measure measure(const Row &r, bool cpu)
{
	sim::Config c = config_of(r, cpu);
	Measure m;
	if (r.hold == Hold::HeldUpAtStart || r.hold == Hold::HeldUpMidway) {
		/* the PC is deterministic: a first run tells when the wait starts */
		ComRun probe = run_once(r, cpu, c);
		const size_t at = first_poll(*probe.pc);
		EXPECT_LT(at, probe.pc->trace().size());
		c.stall_at = (int64_t)(probe.pc->trace()[at].time +
				       clocks(r.hold == Hold::HeldUpAtStart ? 0.01 : 2000));
		c.stall_clocks = clocks(r.gap_ms);
	}
	if (tiny(r))
		c.time_limit = clocks(20000);
	ComRun run;
	try {
		run = run_once(r, cpu, c);
	} catch (const sim::ModelError &e) {
		/* never early is all a tiny count's row promises: still waiting
		 * at 20 s holds */
		if (!tiny(r) || std::string(e.what()).find("time limit") == std::string::npos)
			throw;
		m.error_ms = INFINITY;
		return m;
	}
	EXPECT_EQ(run.outcome.exit_status, 0);

	const verify::CaseResult jr =
	    verify::judge_trace(qemu_case(c), program_trace(*run.pc, run.outcome));
	const verify::Figure *f = jr.figure(verify::Fig::wait_ms);
	if (!f) {
		ADD_FAILURE() << "the judge found no wait:\n" << faults_of(jr);
		return m;
	}
	m.error_ms = f->value - 4000.0;
	for (const verify::Fault &fault : jr.faults)
		if (fault.code !=
		    verify::FaultCode::wait) /* the wait's bound is the row's, below */
			m.faults +=
			    std::string(verify::fault_key(fault.code)) + ": " + fault.text + "\n";

	/* the polls: latch-and-read threes of counter 0, nothing else */
	const auto &t = run.pc->trace();
	size_t i = first_poll(*run.pc), polls = 0;
	uint64_t start = t[i].time, prev = start;
	for (; i + 2 < t.size() && t[i].out && t[i].port == PORT_PIT_MODE && t[i].value == 0;
	     i += 3, polls++) {
		EXPECT_TRUE(!t[i + 1].out && t[i + 1].port == PORT_PIT_COUNTER0);
		EXPECT_TRUE(!t[i + 2].out && t[i + 2].port == PORT_PIT_COUNTER0);
		m.longest_gap = std::max(m.longest_gap, (double)(t[i].time - prev));
		prev = t[i].time;
	}
	EXPECT_TRUE(i < t.size() && t[i].out && t[i].port == PORT_PS2_CTRLB)
	    << "the wait's polls end at the switch-off";
	m.mean_gap = polls > 1 ? (double)(prev - start) / (polls - 1) : 0;
	m.periods = 4000.0 / ms_of(r.count); /* mode 3 too: one IRQ 0 a period */
	return m;
}

/*
 * Clocks a period that the polls cannot see, for a count polled ten times
 * a period or more: in mode 2 every reload raises IRQ 0 and its handler
 * runs at once, hiding the top counts, so a count N with a handler of h
 * clocks looks like N - d with h - d; and the first poll after a reload
 * comes up to a poll interval after it. In mode 3 the half that IRQ 0 does
 * not start shows its top but for that poll interval, twice a period; where
 * the tick does not follow counter 0 the halves cannot be told apart, and
 * an odd count in the older parts' counting looks like the even count below.
 */
double hidden_clocks(const Row &r, const Measure &m, const sim::Config &c)
{
	if (!r.mode3)
		return (double)c.clocks_per_irq + m.mean_gap;
	return 2 * m.mean_gap + (r.tick == Tick::EveryIrq ? 0 : 1);
}

struct Worst {
	double early = 0, late = 0;
	std::string early_row, late_row;
};

std::map<std::string, Worst> &worst()
{
	static std::map<std::string, Worst> w;
	return w;
}

void note(const std::string &group, const Row &r, double error_ms)
{
	Worst &w = worst()[group];
	if (error_ms < w.early)
		w.early = error_ms, w.early_row = r.name;
	if (error_ms > w.late)
		w.late = error_ms, w.late_row = r.name;
}

void check(const Row &r, bool cpu)
{
	const Measure m = measure(r, cpu);
	const sim::Config c = config_of(r, cpu);
	if (std::isnan(m.error_ms))
		return;
	if (std::isinf(m.error_ms)) {
		std::printf("| %-58s | still waiting at 20 s: not early |\n", r.name.c_str());
		return;
	}
	EXPECT_EQ(m.faults, "") << "the judge's other faults";

	/* a count the wait takes as 65536 makes it early by the difference */
	const bool band = r.count > PIT_MAX_COUNT - 512 && r.count < PIT_MAX_COUNT;
	const double early = band ? ms_of((PIT_MAX_COUNT - r.count) * m.periods) : 0;
	const bool spaced = r.hold == Hold::Spaced;
	const bool dense = !spaced && r.count >= 10 * m.mean_gap;
	const double hidden = 1 + ms_of(m.periods * hidden_clocks(r, m, c));
	std::string group;
	double late;
	if (spaced) {
		/* the poll that first shows 4000 ms comes up to a gap late; the
		 * interrupts of the first gap (a period more, at most) may come
		 * before the tick's first reading, one is taken off for the tick
		 * that may lead the counts, and in mode 3 its k mean 2k - 1
		 * halves; and the hold after the last poll is in the wait as the
		 * judge times it */
		group = "polls spaced";
		late = 3 * ms_of(m.longest_gap) + ms_of(r.count * (r.mode3 ? 2.5 : 2.0)) + 1;
	} else if (r.hold != Hold::None) {
		/* a tick that follows counter 0 shows the periods missed, from
		 * below (one short, and a half in mode 3); one slower shows none */
		group = "held up once";
		late = (dense ? hidden : 1) + ms_of(m.longest_gap) + 110;
	} else if (r.count == PIT_MAX_COUNT) {
		group = "the BIOS's 65536";
		late = 1;
	} else if (dense) {
		group = band ? "65025 to 65535, taken as 65536" : r.mode3 ? "mode 3" : "mode 2";
		late = hidden;
	} else {
		group = "polled under ten times a period";
		late = INFINITY;
	}
	group = std::string(cpu ? "shipped bytes, " : "host build, ") + group;
	note(group, r, m.error_ms);

	std::printf("| %-58s | %+10.4f ms | bound %+.3f .. %+.3f ms | longest gap %.3f ms |\n",
		    r.name.c_str(), m.error_ms, -early - 0.01, late, ms_of(m.longest_gap));
	EXPECT_GE(m.error_ms, -early - 0.01) << "early";
	EXPECT_LE(m.error_ms, late) << "late";
}

class WaitTable : public testing::TestWithParam<Row>
{
public:
	static void TearDownTestSuite()
	{
		for (const auto &[group, w] : worst())
			std::printf("worst | %-52s | early %+9.4f ms (%s) | late %+9.4f ms (%s)\n",
				    group.c_str(), w.early, w.early_row.c_str(), w.late,
				    w.late_row.c_str());
		worst().clear();
	}
};

using HostBuild = WaitTable;
using ShippedBytes = WaitTable;

TEST_P(HostBuild, FourSecondsByThePcsClock)
{
	check(GetParam(), false);
}

TEST_P(ShippedBytes, FourSecondsByThePcsClock)
{
	check(GetParam(), true);
}

std::string row_name(const testing::TestParamInfo<Row> &i)
{
	return i.param.name;
}

INSTANTIATE_TEST_SUITE_P(Quick, HostBuild, testing::ValuesIn(table(true, false)), row_name);
INSTANTIATE_TEST_SUITE_P(Quick, ShippedBytes, testing::ValuesIn(table(true, true)), row_name);
INSTANTIATE_TEST_SUITE_P(Table, HostBuild, testing::ValuesIn(table(false, false)), row_name);
INSTANTIATE_TEST_SUITE_P(Table, ShippedBytes, testing::ValuesIn(table(false, true)), row_name);

} // namespace
