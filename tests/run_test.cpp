/* Whole runs of the program on the simulated PC: port traffic, output, timing, exit. */
#include <gtest/gtest.h>

#include <vector>

#include "../runtime/rt.h"
#include "pc.h"
#include "port_io.h"
#include "program.h"
#include "report.h"
#include "sim_judge.h"

namespace {

using namespace port_io;

/* Index in the trace of the write of port B that switches the speaker off. */
size_t speaker_off(const sim::Pc &pc)
{
	const auto &t = pc.trace();
	for (size_t i = t.size(); i-- > 0;)
		if (t[i].out && t[i].port == 0x61)
			return i;
	return t.size();
}

std::vector<uint8_t> statuses_read(const sim::Pc &pc)
{
	std::vector<uint8_t> s;
	const auto &t = pc.trace();
	for (size_t i = 2; i + 1 < t.size(); i++) /* after start-up's own read-back */
		if (t[i].out && t[i].port == 0x43 && (t[i].value & 0xC0) == 0xC0)
			s.push_back(t[i + 1].value);
	return s;
}

struct PortBCase {
	const char *name;
	std::vector<uint8_t> reads;
	uint8_t on, off;
};

void PrintTo(const PortBCase &c, std::ostream *o)
{
	*o << c.name;
}

class RunTraffic : public testing::TestWithParam<PortBCase>
{
};

TEST_P(RunTraffic, ExactPortSequenceWithPortBFromOneCopy)
{
	sim::Config c;
	c.portb_reads = GetParam().reads;
	sim::Pc pc(c);

	sim::Outcome o = pc.run();

	int polls;
	std::vector<Io> want = {
	    W(0x43, 0xE2),
	    R(0x40), /* start-up: counter 0's mode */
	    W(0x43, 0xB6),
	    W(0x42, 0x7B),
	    W(0x42, 0x05), /* channel 2: mode 3, 1403 */
	    R(0x61),
	    W(0x61, GetParam().on), /* speaker on */
	    W(0x43, 0xE2),
	    R(0x40), /* the report */
	    W(0x43, 0xE4),
	    R(0x41),
	    W(0x43, 0xE8),
	    R(0x42),
	    W(0xFFFF, 0),	     /* the wait */
	    W(0x61, GetParam().off), /* speaker off */
	};
	EXPECT_EQ(fold_wait(io_of(pc.trace()), polls), want);
	EXPECT_GT(polls, 1000);
	EXPECT_EQ(o.exit_status, 0);
	EXPECT_FALSE(pc.speaker_sounding());
}

INSTANTIATE_TEST_SUITE_P(PortB, RunTraffic,
			 testing::Values(PortBCase{"Reads30", {0x30}, 0x33, 0x30},
					 PortBCase{"AlreadyOn", {0x03}, 0x03, 0x00},
					 PortBCase{"AllSet", {0xFF}, 0xFF, 0xFC},
					 PortBCase{
					     "ChangesLater", {0x30, 0xCF, 0xCF, 0xCF}, 0x33, 0x30}),
			 [](const auto &i) { return std::string(i.param.name); });

TEST(SetCount, LoadsTheQuotientLowByteFirst)
{
	struct {
		int16_t hz;
		uint8_t lo, hi;
	} cases[] = {{850, 0x7B, 0x05}, {19, 0x4E, 0xF5}, {32767, 0x24, 0x00}};

	for (const auto &k : cases) {
		sim::Pc pc;
		pc.call([&] {
			pc.out(0x43, 0xB6);
			SetCount(k.hz);
		});
		std::vector<Io> want = {W(0x43, 0xB6), W(0x42, k.lo), W(0x42, k.hi)};
		EXPECT_EQ(io_of(pc.trace()), want) << k.hz << " Hz";
	}
}

TEST(Tone, Channel2SquareWaveOf1403Clocks)
{
	sim::Pc pc;
	pc.call([&] {
		pc.out(0x43, 0xB6);
		SetCount(850);
	});
	pc.out(0x61, 0x03);
	/* the count loads on the first pulse; then 702 clocks high, 701 low */
	pc.pit().clock(1);
	uint64_t high = 0, low = 0;
	for (int i = 0; i < 1403 * 10; i++) {
		(pc.pit().out(2) ? high : low)++;
		pc.pit().clock(1);
	}
	EXPECT_EQ(high, 7020u);
	EXPECT_EQ(low, 7010u);
	EXPECT_EQ(pc.pit().status(2) & 0x7F, 0x36);
}

TEST(Report, BytesOfEachLineMatchTheStatusRead)
{
	for (auto bios : {sim::Config::Bios::Ibm, sim::Config::Bios::Qemu}) {
		sim::Config c;
		c.bios = bios;
		sim::Pc pc(c);
		pc.run();

		std::vector<uint8_t> s = statuses_read(pc);
		ASSERT_EQ(s.size(), 3u);
		std::string want =
		    expect::line(0, s[0]) + expect::line(1, s[1]) + expect::line(2, s[2]);
		EXPECT_EQ(pc.output(), want);
		/* counter 2: lsb-msb access, mode 3, binary, count loaded */
		EXPECT_EQ(s[2] & 0x7F, 0x36);
	}
}

TEST(Report, ShorterTextAfterLongerShowsAlone)
{
	/* QEMU's BIOS: counter 0 in mode 2 (8 digits), counter 1 never programmed (0) */
	sim::Config c;
	c.bios = sim::Config::Bios::Qemu;
	sim::Pc pc(c);
	pc.run();

	std::string out = pc.output();
	std::string second = out.substr(out.find("\r\n") + 2);
	second = second.substr(0, second.find("\r\n") + 2);
	EXPECT_EQ(second, expect::caption(1) + "0\r\n");
	EXPECT_EQ(second.size(), 29u);
	EXPECT_EQ(statuses_read(pc)[0] & 0x80, 0x80) << "counter 0 should read 8 digits here";
}

TEST(Report, EachConsoleLineGoesOutBeforeTheNextReadBack)
{
	sim::Pc pc;
	pc.run();

	const auto &t = pc.trace();
	std::vector<size_t> commands; /* the report's read-back commands */
	for (size_t i = 2; i < t.size(); i++)
		if (t[i].out && t[i].port == 0x43 && (t[i].value & 0xC0) == 0xC0)
			commands.push_back(i);
	ASSERT_EQ(commands.size(), 3u);
	ASSERT_EQ(pc.writes().size(), 3u);
	size_t on = 0, off = speaker_off(pc);
	while (on < t.size() && !(t[on].out && t[on].port == 0x61))
		on++; /* the speaker switched on */
	ASSERT_LT(on, off);
	for (size_t k = 0; k < 3; k++) {
		size_t at = pc.writes()[k].accesses_before;
		EXPECT_EQ(at, commands[k] + 2) << "line " << k << " right after its own read";
		EXPECT_GT(at, on);
		EXPECT_LT(at, off);
		EXPECT_EQ(pc.writes()[k].bytes.substr(0, 26), expect::caption((int)k));
	}
}

TEST(Report, IntoAFileNothingBeforeTheSpeakerIsOff)
{
	sim::Config c;
	c.console = false;
	sim::Pc pc(c);
	sim::Outcome o = pc.run();

	ASSERT_EQ(pc.writes().size(), 1u);
	EXPECT_EQ(pc.writes()[0].accesses_before, pc.trace().size());
	EXPECT_GT(pc.writes()[0].time, pc.trace()[speaker_off(pc)].time);
	std::vector<uint8_t> s = statuses_read(pc);
	EXPECT_EQ(pc.output(),
		  expect::line(0, s[0]) + expect::line(1, s[1]) + expect::line(2, s[2]));
	EXPECT_EQ(o.exit_status, 0);
}

TEST(Report, LeavesNoLatchSoCounter0CountsReadBack)
{
	sim::Pc pc;
	pc.call([&] {
		rt::start();
		readStatusWords();
	});

	for (int n = 0; n < 3; n++)
		EXPECT_FALSE(pc.pit().latch_pending(n)) << "counter " << n;
	uint16_t want = pc.pit().count(0);
	pc.out(0x43, 0x00);
	uint16_t got = pc.in(0x40);
	got |= pc.in(0x40) << 8;
	EXPECT_EQ(got, want);
}

TEST(Wait, FourThousandMillisecondsOnCounter0InEitherMode)
{
	for (auto bios : {sim::Config::Bios::Ibm, sim::Config::Bios::Qemu}) {
		sim::Config c;
		c.bios = bios;
		c.console = false;
		sim::Pc pc(c);
		sim::Outcome o = pc.run();

		/* timed as the verifier times it: from the report's last read to
		 * the switch-off, and by counter 0's counts */
		verify::CaseResult r = verify::judge_trace(qemu_case(c), program_trace(pc, o));
		const char *mode = bios == sim::Config::Bios::Ibm ? "mode 3" : "mode 2";
		EXPECT_FALSE(r.has(verify::FaultCode::wait)) << mode << "\n" << faults_of(r);
		const verify::Figure *clock = r.figure(verify::Fig::wait_ms);
		ASSERT_NE(clock, nullptr) << mode;
		EXPECT_NEAR(clock->value, 4000.0, 1.0) << mode;
		std::printf("wait, counter 0 in %s: %.3f ms\n", mode, clock->value);
	}
}

/* Faults that must not change what the run does to the speaker. */
TEST(Faults, NoHeapStillPrintsAllThreeLines)
{
	sim::Config c;
	c.heap_bytes = 0;
	sim::Pc pc(c);
	sim::Outcome o = pc.run();

	std::vector<uint8_t> s = statuses_read(pc);
	EXPECT_EQ(pc.output(),
		  expect::line(0, s[0]) + expect::line(1, s[1]) + expect::line(2, s[2]));
	EXPECT_EQ(o.exit_status, 0);
}

TEST(Faults, LostOutputEndsWithStatus1AndTheSpeakerOff)
{
	struct {
		const char *what;
		bool console, fails;
		long room;
	} cases[] = {
	    {"console write fails", true, true, -1},
	    {"file write fails", false, true, -1},
	    {"console fills up", true, false, 40},
	    {"disk full: short write", false, false, 100},
	};
	for (const auto &k : cases) {
		sim::Config c;
		c.console = k.console;
		c.write_fails = k.fails;
		c.device_room = k.room;
		sim::Pc pc(c);
		sim::Outcome o = pc.run();

		EXPECT_EQ(o.exit_status, 1) << k.what;
		EXPECT_FALSE(pc.speaker_sounding()) << k.what;
		EXPECT_EQ(pc.trace()[speaker_off(pc)].value & 0x03, 0) << k.what;
		/* the run went on as usual: the wait, as the verifier's judge times it */
		verify::CaseResult r = verify::judge_trace(qemu_case(c), program_trace(pc, o));
		const verify::Figure *wait = r.figure(verify::Fig::wait_ms);
		ASSERT_NE(wait, nullptr) << k.what << "\n" << faults_of(r);
		EXPECT_NEAR(wait->value, 4000.0, 1.0) << k.what;
	}
}

TEST(Faults, CtrlCLeavesTheSpeakerOff)
{
	/* The handler reads port B afresh and clears bits 0-1: its read and
	 * write close the trace whenever DOS ends the program on Ctrl-C. */
	struct {
		const char *what;
		bool console, break_on;
		double pressed_ms; /* after power-on */
		bool ends;
	} cases[] = {
	    {"pressed before the report, console", true, false, 0, true},
	    {"pressed in the wait, console, BREAK OFF", true, false, 1000, false},
	    {"pressed in the wait, file, BREAK ON: seen at the flush", false, true, 1000, true},
	};
	for (const auto &k : cases) {
		sim::Config c;
		c.console = k.console;
		c.break_on = k.break_on;
		c.ctrl_c_at = (int64_t)(k.pressed_ms * sim::kClockHz / 1000);
		sim::Pc pc(c);
		sim::Outcome o = pc.run();

		EXPECT_EQ(o.ended_by_ctrl_c, k.ends) << k.what;
		EXPECT_FALSE(pc.speaker_sounding()) << k.what;
		const auto &t = pc.trace();
		size_t reads = 0;
		for (const sim::PortAccess &a : t)
			reads += !a.out && a.port == 0x61;
		EXPECT_EQ(reads, k.ends ? 2u : 1u) << k.what;
		ASSERT_GE(t.size(), 2u);
		const sim::PortAccess &last = t.back(), &before = t[t.size() - 2];
		EXPECT_TRUE(last.out && last.port == 0x61 && !(last.value & 0x03)) << k.what;
		if (k.ends) {
			EXPECT_TRUE(!before.out && before.port == 0x61) << k.what;
			EXPECT_EQ(last.value, before.value & 0xFC) << k.what;
		}
	}
}

} // namespace

namespace {

/* Runs judged by the verifier's own judge, as it judges a run on QEMU. */
struct JudgedCase {
	const char *name;
	sim::Config config;
};

void PrintTo(const JudgedCase &c, std::ostream *o)
{
	*o << c.name;
}

sim::Config judged_config(sim::Config::Bios bios, bool console, uint32_t count, uint8_t portb)
{
	sim::Config c;
	c.bios = bios;
	c.console = console;
	c.counter0_count = count;
	c.portb = portb;
	/* a poll of a whole number of clocks, always the same, could keep in
	 * step with a fast counter 0 and never see its top counts; a real
	 * PC's polls vary a little */
	c.access_jitter = 1;
	return c;
}

class Judged : public testing::TestWithParam<JudgedCase>
{
};

TEST_P(Judged, TheVerifiersJudgeFindsNoFault)
{
	sim::Pc pc(GetParam().config);
	sim::Outcome o = pc.run();

	verify::CaseResult r =
	    verify::judge_trace(qemu_case(GetParam().config), program_trace(pc, o));
	EXPECT_TRUE(r.faults.empty()) << faults_of(r);
	EXPECT_EQ(r.lines.size(), 3u);
}

using Bios = sim::Config::Bios;

INSTANTIATE_TEST_SUITE_P(
    Runs, Judged,
    testing::Values(JudgedCase{"IbmConsole", judged_config(Bios::Ibm, true, 65536, 0)},
		    JudgedCase{"QemuConsole", judged_config(Bios::Qemu, true, 65536, 0)},
		    JudgedCase{"IbmFile", judged_config(Bios::Ibm, false, 65536, 0)},
		    JudgedCase{"PortBAlreadyOn", judged_config(Bios::Qemu, true, 65536, 0x03)},
		    JudgedCase{"Counter0At1193Mode2", judged_config(Bios::Qemu, true, 1193, 0)},
		    JudgedCase{"Counter0At1704Mode3", judged_config(Bios::Ibm, true, 1704, 0)}),
    [](const testing::TestParamInfo<JudgedCase> &i) { return std::string(i.param.name); });

/* The same judge catches a run that goes wrong: the control for the rows above. */
TEST(Judged, ASwitchOffThatKeepsTheSpeakerBitIsAFault)
{
	sim::Config c;
	sim::Pc pc(c);
	sim::Outcome o = pc.run();
	emu::ProgramTrace tr = program_trace(pc, o);

	for (size_t i = tr.ports.size(); i-- > 0;)
		if (tr.ports[i].write && tr.ports[i].port == 0x61) {
			tr.ports[i].value |= 0x02;
			break;
		}
	EXPECT_TRUE(verify::judge_trace(qemu_case(c), tr).has(verify::FaultCode::port_b_value));
}

TEST(Judged, LostOutputIsAFaultOfTheExitStatus)
{
	sim::Config c;
	c.write_fails = true;
	sim::Pc pc(c);
	sim::Outcome o = pc.run();

	EXPECT_TRUE(verify::judge_trace(qemu_case(c), program_trace(pc, o))
			.has(verify::FaultCode::exit_status));
}

} // namespace
