// Intel 8254 model: counting, latches, read-back, gates and the modes it refuses.
#include "pit8254.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using sim::ModelError;
using sim::Pit8254;

constexpr uint16_t CONTROL = 0x43;

std::string hex(unsigned value)
{
	char buf[8];
	snprintf(buf, sizeof(buf), "%02X", value);
	return buf;
}

// Test names such as cw36_n1403.
template <typename Case> std::string case_name(const testing::TestParamInfo<Case> &info)
{
	return "cw" + hex(info.param.control_word) + "_n" + std::to_string(info.param.count);
}

/* A case as its control word and count, not its bytes. */
template <typename Case> void print_case(const Case &c, std::ostream *o)
{
	*o << "cw" << hex(c.control_word) << " n" << c.count;
}

uint16_t data_port(int counter)
{
	return static_cast<uint16_t>(0x40 + counter);
}

// Writes a control word (counter in bits 7-6) and then the count bytes.
void program(Pit8254 &pit, uint8_t control_word, std::initializer_list<uint8_t> bytes)
{
	const int counter = control_word >> 6;
	pit.write(CONTROL, control_word);
	for (uint8_t b : bytes)
		pit.write(data_port(counter), b);
}

// Two-byte count, for access 11.
void program_word(Pit8254 &pit, uint8_t control_word, uint32_t count)
{
	program(pit, control_word,
		{static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>((count >> 8) & 0xFF)});
}

uint16_t read_word(Pit8254 &pit, int counter)
{
	const uint8_t lsb = pit.read(data_port(counter));
	return static_cast<uint16_t>(lsb | pit.read(data_port(counter)) << 8);
}

// Counter-latch command, then both bytes; access 11 counters only.
uint16_t latched_count(Pit8254 &pit, int counter)
{
	pit.write(CONTROL, static_cast<uint8_t>(counter << 6));
	return read_word(pit, counter);
}

// Clocks one pulse at a time and returns the lengths of the first n runs
// of equal OUT levels seen after each pulse, giving up after a million.
std::vector<uint64_t> out_runs(Pit8254 &pit, int counter, size_t n)
{
	std::vector<uint64_t> runs;
	pit.clock();
	bool level = pit.out(counter);
	uint64_t length = 1;
	for (int i = 0; i < 1000000 && runs.size() < n; i++) {
		pit.clock();
		if (pit.out(counter) == level) {
			length++;
			continue;
		}
		runs.push_back(length);
		level = !level;
		length = 1;
	}
	return runs;
}

TEST(Pit8254PowerOn, NothingCountsUntilProgrammed)
{
	Pit8254 pit;
	pit.clock(100000);
	for (int c = 0; c < 3; c++) {
		SCOPED_TRACE(c);
		EXPECT_EQ(pit.status(c), 0x00);
		EXPECT_EQ(pit.count(c), 0);
		EXPECT_FALSE(pit.latch_pending(c));
		EXPECT_EQ(pit.gate(c), c != 2);
	}
	EXPECT_EQ(pit.read(CONTROL), 0xFF);
}

// OUT and CE after each pulse from the one that loads the count; the
// mode bits 110 and 111 count as modes 2 and 3.
struct SequenceCase {
	uint8_t control_word;
	uint32_t count;
	std::vector<uint16_t> ce;
	std::string out;
};

void PrintTo(const SequenceCase &c, std::ostream *o)
{
	print_case(c, o);
}

class CountingSequence : public testing::TestWithParam<SequenceCase>
{
};

TEST_P(CountingSequence, FollowsModeRules)
{
	const SequenceCase &p = GetParam();
	Pit8254 pit;
	program_word(pit, p.control_word, p.count);
	for (size_t i = 0; i < p.ce.size(); i++) {
		SCOPED_TRACE(i);
		pit.clock();
		EXPECT_EQ(latched_count(pit, 0), p.ce[i]);
		EXPECT_EQ(pit.out(0), p.out[i] == 'H');
	}
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CountingSequence,
    testing::Values(SequenceCase{0x34, 4, {4, 3, 2, 1, 4, 3, 2, 1, 4}, "HHHLHHHLH"},
		    SequenceCase{0x3C, 3, {3, 2, 1, 3, 2, 1}, "HHLHHL"},
		    SequenceCase{0x36, 6, {6, 4, 2, 6, 4, 2, 6}, "HHHLLLH"},
		    SequenceCase{0x3E, 6, {6, 4, 2, 6, 4, 2, 6}, "HHHLLLH"},
		    SequenceCase{0x36, 5, {4, 2, 0, 4, 2, 4, 2, 0, 4}, "HHHLLHHHL"},
		    SequenceCase{0x36, 7, {6, 4, 2, 0, 6, 4, 2, 6}, "HHHHLLLH"}),
    case_name<SequenceCase>);

struct HalfPeriodCase {
	uint8_t control_word;
	uint32_t count;
	uint64_t high;
	uint64_t low;
};

void PrintTo(const HalfPeriodCase &c, std::ostream *o)
{
	print_case(c, o);
}

class OutWaveform : public testing::TestWithParam<HalfPeriodCase>
{
};

TEST_P(OutWaveform, HighAndLowClocks)
{
	const HalfPeriodCase &p = GetParam();
	Pit8254 pit;
	pit.set_gate(2, true);
	program_word(pit, p.control_word, p.count);
	EXPECT_EQ(out_runs(pit, p.control_word >> 6, 4),
		  (std::vector<uint64_t>{p.high, p.low, p.high, p.low}));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OutWaveform,
    testing::Values(HalfPeriodCase{0xB6, 1403, 702, 701}, HalfPeriodCase{0x36, 1000, 500, 500},
		    HalfPeriodCase{0x36, 3, 2, 1}, HalfPeriodCase{0x36, 2, 1, 1},
		    HalfPeriodCase{0x36, 0, 32768, 32768}, HalfPeriodCase{0x34, 18, 17, 1},
		    HalfPeriodCase{0x34, 0, 65535, 1}),
    case_name<HalfPeriodCase>);

TEST(Pit8254SquareWave, OddCountLatchesOnlyEvenValues)
{
	Pit8254 pit;
	pit.set_gate(2, true);
	program_word(pit, 0xB6, 1403);
	int odd = 0;
	uint16_t highest = 0;
	for (int i = 0; i < 2 * 1403; i++) {
		pit.clock();
		const uint16_t v = latched_count(pit, 2);
		odd += v & 1;
		highest = std::max(highest, v);
	}
	EXPECT_EQ(odd, 0);
	EXPECT_EQ(highest, 1402);
}

// An odd count in mode 3, as the data sheet's part and as older parts
// count it: the counts latched in each half, from the first to the last,
// by twos; each half's length follows from them.
struct OddSquareCase {
	sim::OddSquare odd;
	uint32_t count;
	uint32_t high_first, high_last, low_first, low_last;
};

void PrintTo(const OddSquareCase &c, std::ostream *o)
{
	*o << (c.odd == sim::OddSquare::DataSheet ? "data sheet" : "older parts") << " n"
	   << c.count;
}

class OddSquare : public testing::TestWithParam<OddSquareCase>
{
};

TEST_P(OddSquare, CountsOfEachHalfAndOutsRises)
{
	const OddSquareCase &p = GetParam();
	Pit8254 pit(p.odd);
	program_word(pit, 0x36, p.count);
	pit.clock(); // loads the count
	const uint64_t rises = pit.rises(0);

	// OUT's runs over three periods, each with the counts it showed
	std::vector<std::pair<bool, std::vector<uint16_t>>> runs;
	for (uint32_t i = 0; i < 3 * p.count; i++) {
		if (runs.empty() || runs.back().first != pit.out(0))
			runs.push_back({pit.out(0), {}});
		runs.back().second.push_back(latched_count(pit, 0));
		pit.clock();
	}

	auto by_twos = [](uint32_t first, uint32_t last) {
		std::vector<uint16_t> v;
		for (int64_t c = first; c >= last; c -= 2)
			v.push_back(static_cast<uint16_t>(c));
		return v;
	};
	const std::vector<uint16_t> high = by_twos(p.high_first, p.high_last),
				    low = by_twos(p.low_first, p.low_last);
	ASSERT_EQ(runs.size(), 6u);
	for (size_t k = 0; k < runs.size(); k++) {
		SCOPED_TRACE(k);
		EXPECT_EQ(runs[k].first, k % 2 == 0) << "the period starts high";
		EXPECT_EQ(runs[k].second, k % 2 == 0 ? high : low);
	}
	EXPECT_EQ(high.size(), (p.count + 1) / 2);
	EXPECT_EQ(low.size(), (p.count - 1) / 2);
	EXPECT_EQ(pit.rises(0) - rises, 3u) << "one rise a period";
	EXPECT_TRUE(pit.out(0)) << "a fourth period under way";
}

INSTANTIATE_TEST_SUITE_P(
    Mode3, OddSquare,
    testing::Values(OddSquareCase{sim::OddSquare::DataSheet, 3, 2, 0, 2, 2},
		    OddSquareCase{sim::OddSquare::DataSheet, 5, 4, 0, 4, 2},
		    OddSquareCase{sim::OddSquare::DataSheet, 1403, 1402, 0, 1402, 2},
		    OddSquareCase{sim::OddSquare::DataSheet, 32767, 32766, 0, 32766, 2},
		    OddSquareCase{sim::OddSquare::OlderParts, 3, 4, 2, 2, 2},
		    OddSquareCase{sim::OddSquare::OlderParts, 5, 6, 2, 4, 2},
		    OddSquareCase{sim::OddSquare::OlderParts, 1403, 1404, 2, 1402, 2},
		    OddSquareCase{sim::OddSquare::OlderParts, 32767, 32768, 2, 32766, 2}),
    [](const testing::TestParamInfo<OddSquareCase> &i) {
	    return std::string(i.param.odd == sim::OddSquare::DataSheet ? "DataSheet"
									: "OlderParts") +
		   "_n" + std::to_string(i.param.count);
    });

// How counts enter CE: the status before and after the loading pulse.
struct LoadCase {
	uint8_t control_word;
	std::vector<uint8_t> bytes;
	uint8_t status_before;
	uint8_t status_after;
	uint16_t ce;
};

void PrintTo(const LoadCase &c, std::ostream *o)
{
	*o << "cw" << hex(c.control_word);
}

class CountLoading : public testing::TestWithParam<LoadCase>
{
};

TEST_P(CountLoading, NullCountUntilMovedIntoCe)
{
	const LoadCase &p = GetParam();
	const int c = p.control_word >> 6;
	Pit8254 pit;
	pit.write(CONTROL, p.control_word);
	for (uint8_t b : p.bytes) {
		EXPECT_EQ(pit.status(c), p.status_before);
		pit.write(data_port(c), b);
	}
	EXPECT_EQ(pit.status(c), p.status_before);
	EXPECT_EQ(pit.count(c), 0);
	pit.clock();
	EXPECT_EQ(pit.status(c), p.status_after);
	EXPECT_EQ(pit.count(c), p.ce);
}

INSTANTIATE_TEST_SUITE_P(
    Access, CountLoading,
    testing::Values(LoadCase{0x36, {0x00, 0x00}, 0xF6, 0xB6, 0}, // BIOS clock tick
		    LoadCase{0x54, {18}, 0xD4, 0x94, 18},	 // IBM BIOS refresh, LSB only
		    LoadCase{0x64, {0x12}, 0xE4, 0xA4, 0x1200},	 // MSB only
		    LoadCase{0x74, {0x34, 0x12}, 0xF4, 0xB4, 0x1234}),
    [](const testing::TestParamInfo<LoadCase> &i) { return "cw" + hex(i.param.control_word); });

// A count written while counting waits for the end of the period or half
// period; NULL COUNT shows it waiting.
struct RewriteCase {
	uint8_t control_word;
	uint32_t first;
	uint64_t pulses;
	uint32_t second;
	std::vector<uint16_t> ce;
	std::string null_count;
};

void PrintTo(const RewriteCase &c, std::ostream *o)
{
	*o << "cw" << hex(c.control_word) << " n" << c.first << " then " << c.second;
}

class CountRewrite : public testing::TestWithParam<RewriteCase>
{
};

TEST_P(CountRewrite, TakesEffectAtReload)
{
	const RewriteCase &p = GetParam();
	Pit8254 pit;
	program_word(pit, p.control_word, p.first);
	pit.clock(p.pulses);
	pit.write(0x40, static_cast<uint8_t>(p.second & 0xFF));
	pit.write(0x40, static_cast<uint8_t>(p.second >> 8));
	for (size_t i = 0; i < p.ce.size(); i++) {
		SCOPED_TRACE(i);
		pit.clock();
		EXPECT_EQ(pit.count(0), p.ce[i]);
		EXPECT_EQ((pit.status(0) & 0x40) != 0, p.null_count[i] == '1');
	}
}

INSTANTIATE_TEST_SUITE_P(Modes, CountRewrite,
			 testing::Values(RewriteCase{0x34, 5, 2, 8, {3, 2, 1, 8, 7}, "11100"},
					 RewriteCase{0x36, 6, 1, 10, {4, 2, 10, 8}, "1100"},
					 RewriteCase{
					     0x36, 6, 1, 5, {4, 2, 4, 2, 4, 2, 0, 4}, "11000000"}),
			 [](const testing::TestParamInfo<RewriteCase> &i) {
				 return "cw" + hex(i.param.control_word) + "_n" +
					std::to_string(i.param.first) + "_then" +
					std::to_string(i.param.second);
			 });

TEST(Pit8254CounterLatch, FreezesCountUntilBothBytesRead)
{
	Pit8254 pit;
	program_word(pit, 0x34, 1000);
	pit.clock(11);
	pit.write(CONTROL, 0x00);
	pit.clock(100);
	pit.write(CONTROL, 0x00); // ignored: 990 is still latched
	EXPECT_TRUE(pit.latch_pending(0));
	EXPECT_EQ(pit.read(0x40), 990 & 0xFF);
	EXPECT_TRUE(pit.latch_pending(0));
	EXPECT_EQ(pit.read(0x40), 990 >> 8);
	EXPECT_FALSE(pit.latch_pending(0));
	EXPECT_EQ(read_word(pit, 0), 890);
}

TEST(Pit8254CounterLatch, SingleByteAccessReadsOneByte)
{
	Pit8254 pit;
	pit.set_gate(2, true);
	program(pit, 0x54, {18});
	program(pit, 0xA4, {0x12});
	pit.clock(3);
	pit.write(CONTROL, 0x40);
	pit.write(CONTROL, 0x80);
	EXPECT_EQ(pit.read(0x41), 16);
	EXPECT_EQ(pit.read(0x42), 0x11);
	EXPECT_FALSE(pit.latch_pending(1));
	EXPECT_FALSE(pit.latch_pending(2));
	// Live reads without a latch: the same byte every time.
	EXPECT_EQ(pit.read(0x41), 16);
	EXPECT_EQ(pit.read(0x41), 16);
}

struct ReadBackCase {
	uint8_t first;
	uint8_t second;
	uint16_t count;
};

void PrintTo(const ReadBackCase &c, std::ostream *o)
{
	*o << "cw" << hex(c.first) << " cw" << hex(c.second);
}

class ReadBack : public testing::TestWithParam<ReadBackCase>
{
};

// Status comes out first, whichever was latched first.
TEST_P(ReadBack, StatusThenCount)
{
	const ReadBackCase &p = GetParam();
	Pit8254 pit;
	program_word(pit, 0x34, 1000);
	pit.clock();
	pit.write(CONTROL, p.first);
	pit.clock(10);
	pit.write(CONTROL, p.second);
	pit.clock(10);
	EXPECT_EQ(pit.read(0x40), 0xB4);
	EXPECT_TRUE(pit.latch_pending(0));
	EXPECT_EQ(read_word(pit, 0), p.count);
	EXPECT_FALSE(pit.latch_pending(0));
}

INSTANTIATE_TEST_SUITE_P(Commands, ReadBack,
			 testing::Values(ReadBackCase{0xC2, 0xC2, 1000},
					 ReadBackCase{0xD2, 0xE2, 1000},
					 ReadBackCase{0xE2, 0xD2, 990},
					 ReadBackCase{0x00, 0xE2, 1000},
					 ReadBackCase{0xCE, 0xC2, 1000}),
			 [](const testing::TestParamInfo<ReadBackCase> &i) {
				 return "cw" + hex(i.param.first) + "_cw" + hex(i.param.second);
			 });

TEST(Pit8254ReadBack, SecondStatusLatchIgnoredUntilRead)
{
	Pit8254 pit;
	program_word(pit, 0x34, 1000);
	pit.clock();
	pit.write(CONTROL, 0xE2);
	pit.write(0x40, 0x10); // new count: NULL COUNT rises
	pit.write(0x40, 0x00);
	pit.write(CONTROL, 0xE2);
	EXPECT_EQ(pit.read(0x40), 0xB4);
	pit.write(CONTROL, 0xE2);
	EXPECT_EQ(pit.read(0x40), 0xF4);
}

TEST(Pit8254ReadBack, SelectsEachCounterByItsBit)
{
	Pit8254 pit;
	program_word(pit, 0x36, 0u);
	program(pit, 0x54, {18});
	pit.clock();
	pit.write(CONTROL, 0xEA); // status of counters 0 and 2
	EXPECT_TRUE(pit.latch_pending(0));
	EXPECT_FALSE(pit.latch_pending(1));
	EXPECT_TRUE(pit.latch_pending(2));
	EXPECT_EQ(pit.read(0x40), 0xB6);
	EXPECT_EQ(pit.read(0x42), 0x00);
}

TEST(Pit8254ControlWord, ResetsLatchesAndFlipFlopsAndStops)
{
	Pit8254 pit;
	program_word(pit, 0x34, 1000);
	pit.clock(4);
	pit.write(CONTROL, 0xC2);
	pit.read(0x40);	       // status
	pit.read(0x40);	       // half of the latched count
	pit.write(0x40, 0x55); // half of a count
	pit.write(CONTROL, 0x36);
	EXPECT_FALSE(pit.latch_pending(0));
	EXPECT_EQ(pit.status(0), 0xF6);
	// Stopped until a count arrives: CE and OUT stay put.
	pit.clock(50);
	EXPECT_EQ(read_word(pit, 0), 997);
	EXPECT_TRUE(pit.out(0));
	pit.write(0x40, 0x34);
	pit.write(0x40, 0x12);
	pit.clock();
	EXPECT_EQ(pit.count(0), 0x1234);
}

// Gate low in mid-count raises OUT at once and holds CE; a rising gate
// starts a full period on the next pulse.
struct GateCase {
	uint8_t control_word;
	uint32_t count;
	uint64_t pulses_to_low;
	uint64_t high;
	uint64_t low;
};

void PrintTo(const GateCase &c, std::ostream *o)
{
	print_case(c, o);
}

class Gate : public testing::TestWithParam<GateCase>
{
};

TEST_P(Gate, LowStopsRisingRestarts)
{
	const GateCase &p = GetParam();
	Pit8254 pit;
	pit.set_gate(2, true);
	program_word(pit, p.control_word, p.count);
	pit.clock(p.pulses_to_low);
	ASSERT_FALSE(pit.out(2));
	const uint16_t held = pit.count(2);
	pit.set_gate(2, false);
	EXPECT_TRUE(pit.out(2));
	pit.clock(1000);
	EXPECT_EQ(pit.count(2), held);
	EXPECT_TRUE(pit.out(2));
	pit.set_gate(2, true);
	EXPECT_EQ(out_runs(pit, 2, 2), (std::vector<uint64_t>{p.high, p.low}));
}

INSTANTIATE_TEST_SUITE_P(Modes, Gate,
			 testing::Values(GateCase{0xB4, 4, 4, 3, 1}, GateCase{0xB6, 10, 8, 5, 5},
					 GateCase{0xB6, 1403, 703, 702, 701}),
			 case_name<GateCase>);

// The way PITDEMO starts the tone: count written while gate 2 is still low.
TEST(Pit8254Gate, CountWrittenWithGateLowLoadsButWaits)
{
	Pit8254 pit;
	program_word(pit, 0xB6, 1403);
	pit.clock();
	EXPECT_EQ(pit.status(2), 0xB6);
	pit.clock(5000);
	EXPECT_EQ(pit.count(2), 1402);
	EXPECT_TRUE(pit.out(2));
	pit.set_gate(2, true);
	EXPECT_EQ(out_runs(pit, 2, 2), (std::vector<uint64_t>{702, 701}));
}

class Unsupported : public testing::TestWithParam<uint8_t>
{
};

TEST_P(Unsupported, ThrowsAndLeavesCounterAlone)
{
	const uint8_t cw = GetParam();
	const int c = cw >> 6;
	Pit8254 pit;
	pit.set_gate(2, true);
	program_word(pit, static_cast<uint8_t>(c << 6 | 0x34), 100);
	pit.clock(10);
	try {
		pit.write(CONTROL, cw);
		ADD_FAILURE() << "no ModelError";
	} catch (const ModelError &e) {
		const std::string what = e.what();
		EXPECT_NE(what.find("counter " + std::to_string(c)), std::string::npos) << what;
		EXPECT_NE(what.find("0x" + hex(cw)), std::string::npos) << what;
	}
	EXPECT_EQ(pit.status(c), 0xB4);
	pit.clock(5);
	EXPECT_EQ(pit.count(c), 86);
}

INSTANTIATE_TEST_SUITE_P(ModesAndBcd, Unsupported,
			 testing::Values(0x30, 0x72, 0xB8, 0x3A, 0x37, 0x75, 0xB1),
			 [](const testing::TestParamInfo<uint8_t> &i) {
				 return "cw" + hex(i.param);
			 });

// Taking many pulses at once must land exactly where single pulses do.
struct SkipCase {
	uint8_t control_word;
	uint32_t count;
	sim::OddSquare odd = sim::OddSquare::DataSheet;
};

void PrintTo(const SkipCase &c, std::ostream *o)
{
	print_case(c, o);
}

class ClockInBulk : public testing::TestWithParam<SkipCase>
{
};

TEST_P(ClockInBulk, MatchesSinglePulses)
{
	const SkipCase &p = GetParam();
	Pit8254 bulk(p.odd);
	Pit8254 single(p.odd);
	program_word(bulk, p.control_word, p.count);
	program_word(single, p.control_word, p.count);
	for (uint64_t n : {1, 2, 3, 700, 701, 702, 1403, 9999, 65535, 65536, 65537}) {
		SCOPED_TRACE(n);
		bulk.clock(n);
		for (uint64_t i = 0; i < n; i++)
			single.clock();
		ASSERT_EQ(bulk.count(0), single.count(0));
		ASSERT_EQ(bulk.status(0), single.status(0));
		ASSERT_EQ(bulk.rises(0), single.rises(0));
	}
}

INSTANTIATE_TEST_SUITE_P(Modes, ClockInBulk,
			 testing::Values(SkipCase{0x34, 1}, SkipCase{0x34, 2}, SkipCase{0x34, 5},
					 SkipCase{0x34, 0}, SkipCase{0x36, 1}, SkipCase{0x36, 2},
					 SkipCase{0x36, 7}, SkipCase{0x36, 1403}, SkipCase{0x36, 0},
					 SkipCase{0x36, 7, sim::OddSquare::OlderParts},
					 SkipCase{0x36, 1403, sim::OddSquare::OlderParts}),
			 [](const testing::TestParamInfo<SkipCase> &i) {
				 return case_name(i) +
					(i.param.odd == sim::OddSquare::OlderParts ? "_older" : "");
			 });

// A long run in one call still ends on the right clock of the waveform.
TEST(Pit8254Clock, FiveMillionPulses)
{
	Pit8254 pit;
	pit.set_gate(2, true);
	program_word(pit, 0xB6, 1403);
	const uint64_t n = 5000000;
	pit.clock(n);
	// Pulse k (from 0, the loading one) is in the high half when k mod
	// 1403 < 702, and sits (k mod 1403) clocks into the period.
	const uint64_t k = (n - 1) % 1403;
	EXPECT_EQ(pit.out(2), k < 702);
	const uint64_t into = k < 702 ? k : k - 702;
	EXPECT_EQ(pit.count(2), 1402 - 2 * into);
}

} // namespace
