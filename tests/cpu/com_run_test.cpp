/*
 * The shipped bytes on the simulated PC's CPU: PITDEMO.COM judged by the
 * verifier's judge at a fast PC's speed and a slow 386's, patched builds
 * caught for their faults, what the PC does not model refused, and IRQ 0
 * served as a BIOS serves it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "com_run.h"
#include "patched_builds.h"
#include "port_io.h"
#include "sim_judge.h"
#include "verify.h"

namespace {

using namespace port_io;
using Bios = sim::Config::Bios;
using Tick = sim::Config::Tick;

struct Preset {
	const char *name;
	sim::Cpu cpu;
};

const Preset kFast{"FastPc", sim::Cpu::fast_pc()};
const Preset kSlow{"Slow386", sim::Cpu::slow_386()};

struct Setting {
	const char *name;
	Bios bios;
	bool console;
};

class Pitdemo : public testing::TestWithParam<std::tuple<Preset, Setting>>
{
};

TEST_P(Pitdemo, AcceptedWithItsTrafficAndAFourSecondWait)
{
	const Preset &preset = std::get<0>(GetParam());
	const Setting &setting = std::get<1>(GetParam());
	sim::Config c;
	c.bios = setting.bios;
	c.console = setting.console;

	ComRun run = run_com_file(PITDEMO_COM, c, preset.cpu);
	const sim::Pc &pc = *run.pc;

	verify::CaseResult r = verify::judge_trace(qemu_case(c), program_trace(pc, run.outcome));
	EXPECT_TRUE(r.faults.empty()) << faults_of(r);
	EXPECT_EQ(run.outcome.exit_status, 0);
	EXPECT_EQ(r.lines.size(), 3u);
	EXPECT_EQ(pc.writes().size(), setting.console ? 3u : 1u);

	/* the traffic of the host build's run, port B written from its one read */
	int polls;
	const std::vector<Io> io = fold_wait(io_of(pc.trace()), polls);
	ASSERT_GE(io.size(), 7u);
	const uint8_t b = pc.trace()[5].value;
	const std::vector<Io> want = {
	    W(0x43, 0xE2),
	    R(0x40),
	    W(0x43, 0xB6),
	    W(0x42, 0x7B),
	    W(0x42, 0x05),
	    R(0x61),
	    W(0x61, (uint8_t)(b | 0x03)),
	    W(0x43, 0xE2),
	    R(0x40),
	    W(0x43, 0xE4),
	    R(0x41),
	    W(0x43, 0xE8),
	    R(0x42),
	    W(0xFFFF, 0),
	    W(0x61, (uint8_t)(b & 0xFC)),
	};
	EXPECT_EQ(io, want);
	EXPECT_GT(polls, 1000);

	const verify::Figure *wait = r.figure(verify::Fig::wait_ms);
	ASSERT_NE(wait, nullptr) << faults_of(r);
	EXPECT_NEAR(wait->value, 4000.0, 1.0);
	const uint64_t polling =
	    pc.trace()[pc.trace().size() - 2].time - first_latch_of_counter0(pc);
	const double poll_us = polling * 1e6 / sim::kClockHz / polls;
	std::printf("%s, %s: wait %.3f ms, a poll every %.2f us\n", preset.name, setting.name,
		    wait->value, poll_us);
}

INSTANTIATE_TEST_SUITE_P(OnTheCpu, Pitdemo,
			 testing::Combine(testing::Values(kFast, kSlow),
					  testing::Values(Setting{"Mode3Console", Bios::Ibm, true},
							  Setting{"Mode2File", Bios::Qemu, false})),
			 [](const testing::TestParamInfo<std::tuple<Preset, Setting>> &i) {
				 return std::string(std::get<0>(i.param).name) +
					std::get<1>(i.param).name;
			 });

/* A patched build with a known fault that this PC shows: the judge finds
 * that fault in its run, on this PC set up as the verifier's QEMU case
 * that shows it, each as its patch declares (patched_builds.h). */
TEST(PatchedOnTheCpu, EachFaultFound)
{
	int builds = 0;
	for (const PatchedBuild &b : patched_builds()) {
		if (!b.on_cpu)
			continue;
		builds++;
		ASSERT_TRUE(b.fault) << b.com << ": a sound build has no fault to find";
		const emu::QemuCase *q = verify::qemu_setup(b.cases.front());
		ASSERT_NE(q, nullptr) << b.com << ": " << b.cases.front() << " is no QEMU case";
		sim::Config c;
		c.bios = q->counter0_mode3 ? Bios::Ibm : Bios::Qemu;
		c.console = q->console;
		c.counter0_count = q->counter0_count ? q->counter0_count : 65536;
		c.portb = q->portb_on ? 0x03 : 0x00;
		ComRun run =
		    run_com_file(std::string(PATCHED_DIR) + "/" + b.com, c, sim::Cpu::slow_386());
		verify::CaseResult r =
		    verify::judge_trace(qemu_case(c), program_trace(*run.pc, run.outcome));
		EXPECT_TRUE(r.has(*b.fault)) << b.com << "\n" << faults_of(r);
		EXPECT_EQ(run.outcome.exit_status, 0) << b.com;
	}
	EXPECT_GT(builds, 0);
}

/* What this PC does not have or answer ends the run with a ModelError that says so. */
TEST(CpuModelError, UnknownPortsAndCallsRefused)
{
	struct {
		const char *what;
		std::string com; /* a file under the patched builds, or */
		std::vector<uint8_t> bytes;
		const char *says;
	} cases[] = {
	    {"an I/O delay on port 0x80", "iodelay/IODELAY.COM", {}, "port 0x80"},
	    {"INT 21h AX=4401h", "devset/DEVSET.COM", {}, "AX=0x4401"},
	    {"the keyboard's port", "", {0xE4, 0x60}, "port 0x60"}, /* in al, 0x60 */
	    {"a BIOS service", "", {0xCD, 0x10}, "INT 0x10"},	    /* int 0x10 */
	};
	for (const auto &k : cases) {
		try {
			sim::Pc pc;
			if (k.com.empty())
				sim::run_com(pc, k.bytes, sim::Cpu::slow_386());
			else
				sim::run_com(pc, com_bytes(std::string(PATCHED_DIR) + "/" + k.com),
					     sim::Cpu::slow_386());
			ADD_FAILURE() << k.what << ": no ModelError";
		} catch (const sim::ModelError &e) {
			EXPECT_NE(std::string(e.what()).find(k.says), std::string::npos)
			    << k.what << ": " << e.what();
		}
	}
}

/* Waits for the tick count at 0040:006C to change, then exits with its new low byte. */
std::vector<uint8_t> tick_waiter(bool interrupts_off)
{
	std::vector<uint8_t> code;
	if (interrupts_off)
		code.push_back(0xFA); /* cli */
	const std::vector<uint8_t> rest = {
	    0xB8, 0x40, 0x00,		  /* mov ax, 0x40 */
	    0x8E, 0xC0,			  /* mov es, ax */
	    0x26, 0x8B, 0x1E, 0x6C, 0x00, /* mov bx, [es:0x6C] */
	    0x26, 0x3B, 0x1E, 0x6C, 0x00, /* 1: cmp bx, [es:0x6C] */
	    0x74, 0xF9,			  /* je 1b */
	    0x26, 0xA0, 0x6C, 0x00,	  /* mov al, [es:0x6C] */
	    0xB4, 0x4C, 0xCD, 0x21,	  /* exit with AL */
	};
	code.insert(code.end(), rest.begin(), rest.end());
	return code;
}

TEST(CpuIrq0, TheTickCountMovesInGuestMemory)
{
	struct {
		const char *what;
		Tick tick;
		uint32_t count;
		bool cli;
		uint64_t handler;
		int64_t ends_after; /* clocks from the start to the exit; -1: never */
	} cases[] = {
	    {"every IRQ", Tick::EveryIrq, 65536, false, 0, 65536 - 1000},
	    {"every IRQ, a 100-clock handler", Tick::EveryIrq, 65536, false, 100,
	     65536 - 1000 + 100},
	    {"a fast counter 0, chained at 18.2 Hz", Tick::Chained, 32768, false, 0,
	     2 * 32768 - 1000},
	    {"IRQ 0 masked", Tick::Masked, 65536, false, 0, -1},
	    {"interrupts off", Tick::EveryIrq, 65536, true, 0, -1},
	};
	for (const auto &k : cases) {
		sim::Config c;
		c.bios = Bios::Qemu;
		c.tick = k.tick;
		c.counter0_count = k.count;
		c.counter0_phase = 1000;
		c.clocks_per_irq = k.handler;
		c.time_limit = 4ULL * 65536; /* a few periods from power-on */
		sim::Pc pc(c);
		const uint64_t start = pc.now();
		if (k.ends_after < 0) {
			EXPECT_THROW(sim::run_com(pc, tick_waiter(k.cli), sim::Cpu::slow_386()),
				     sim::ModelError)
			    << k.what;
			continue;
		}
		const sim::Outcome o = sim::run_com(pc, tick_waiter(k.cli), sim::Cpu::slow_386());
		EXPECT_EQ(o.exit_status, (int)((c.ticks + 1) & 0xFF)) << k.what;
		/* served at the loop's next turn: a few instructions, a DOS call */
		const int64_t took = (int64_t)(pc.now() - start);
		EXPECT_GE(took, k.ends_after) << k.what;
		EXPECT_LE(took, k.ends_after + 5 + (int64_t)c.clocks_per_dos_call) << k.what;
	}
}

/* Two OUTs with known work between them, then an exit. */
std::vector<uint8_t> two_outs(const std::vector<uint8_t> &between)
{
	std::vector<uint8_t> code = {0xE6, 0x43}; /* out 0x43, al: AL = 0, a latch command */
	code.insert(code.end(), between.begin(), between.end());
	for (uint8_t b : {0xE6, 0x43, 0xB4, 0x4C, 0xCD, 0x21})
		code.push_back(b);
	return code;
}

/* Time is what the program executes: each instruction and each port access
 * its cost, loops by their turns, a stall where the Config puts it. */
TEST(CpuTime, EachPortAccessAtItsInstructionsTime)
{
	struct {
		const char *what;
		std::vector<uint8_t> between;
		uint64_t
		    instructions; /* from the first OUT to the second, the second's own included */
		uint64_t stall;	  /* clocks */
	} cases[] = {
	    {"back to back", {}, 1, 0},
	    {"ten NOPs", std::vector<uint8_t>(10, 0x90), 11, 0},
	    {"a thousand NOPs, over many blocks", std::vector<uint8_t>(1000, 0x90), 1001, 0},
	    {"a LOOP of 300 turns", {0xB9, 0x2C, 0x01, 0xE2, 0xFE}, 1 + 300 + 1, 0},
	    {"REP STOSB of 100 bytes",
	     {0xB9, 0x64, 0x00, 0xBF, 0x00, 0x80, 0xF3, 0xAA},
	     2 + 100 + 1,
	     0},
	    {"ten NOPs, held up", std::vector<uint8_t>(10, 0x90), 11, 5000},
	};
	const sim::Cpu cpu = sim::Cpu::slow_386();
	for (const auto &k : cases) {
		sim::Config c;
		if (k.stall) {
			c.stall_at =
			    (int64_t)sim::Pc(c).now() + 1; /* the second access is held up */
			c.stall_clocks = k.stall;
		}
		sim::Pc pc(c);
		ASSERT_EQ(sim::run_com(pc, two_outs(k.between), cpu).exit_status, 0) << k.what;

		const auto &t = pc.trace();
		ASSERT_EQ(t.size(), 2u) << k.what;
		const double ns = cpu.ns_per_io + (double)k.instructions * cpu.ns_per_instruction;
		const double clocks = ns * sim::kClockHz / 1e9 + (double)k.stall;
		EXPECT_NEAR((double)(t[1].time - t[0].time), clocks, 1.0) << k.what;
	}
}

/* Ctrl-C: DOS raises INT 23h, the program's handler switches the speaker
 * off in its own code and hands on to DOS's, which ends the run. */
TEST(CpuCtrlC, TheProgramsHandlerSwitchesTheSpeakerOff)
{
	struct {
		const char *what;
		std::string com;
		double pressed_ms; /* after power-on; < 0: never */
		bool ends;
	} cases[] = {
	    {"PITDEMO.COM, pressed before the report", PITDEMO_COM, 0, true},
	    {"PITDEMO.COM, pressed in the wait, BREAK OFF", PITDEMO_COM, 1000, false},
	    {"BREAKER.COM raises INT 23h itself", DOS_TESTS "/BREAKER.COM", -1, true},
	};
	for (const auto &k : cases) {
		sim::Config c;
		c.ctrl_c_at =
		    k.pressed_ms < 0 ? -1 : (int64_t)(k.pressed_ms * sim::kClockHz / 1000);
		ComRun run = run_com_file(k.com, c, sim::Cpu::slow_386());

		EXPECT_EQ(run.outcome.ended_by_ctrl_c, k.ends) << k.what;
		EXPECT_EQ(run.outcome.exit_status, k.ends ? -1 : 0) << k.what;
		EXPECT_FALSE(run.pc->speaker_sounding()) << k.what;
		const auto &t = run.pc->trace();
		ASSERT_GE(t.size(), 2u) << k.what;
		const sim::PortAccess &last = t.back(), &before = t[t.size() - 2];
		EXPECT_TRUE(last.out && last.port == 0x61 && !(last.value & 0x03)) << k.what;
		if (k.ends) {
			EXPECT_TRUE(!before.out && before.port == 0x61 &&
				    last.value == (before.value & 0xFC))
			    << k.what << ": port B read afresh and cleared";
		}
	}
}

} // namespace

namespace {

/* The instructions whose operand size .code16gcc sets, as the .COM build
 * mends them (dos/as16/as): leave after alloca's frame, enter, pushf and
 * popf, pusha and popa, push and pop of an immediate, memory and DS. Each
 * must move the stack as the compiler meant, or main does not return
 * sum_n(3). */
TEST(CpuFrames, MendedStackInstructionsRunAsTheCompilerMeant)
{
	const int sum_n_of_3 = 3 + 1; /* sum_n(n) stores n on its alloca'd byte and adds 1 */

	for (const sim::Cpu &cpu : {sim::Cpu::fast_pc(), sim::Cpu::slow_386()}) {
		ComRun run = run_com_file(DOS_TESTS "/FRAME16.COM", sim::Config{}, cpu);
		EXPECT_FALSE(run.outcome.ended_by_ctrl_c);
		EXPECT_EQ(run.outcome.exit_status, sum_n_of_3);
	}
}

} // namespace
