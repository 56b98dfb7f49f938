/* The Bochs harness and its judge without Bochs: reading its output and
 * its log's beeps, the floppy, and made-up runs judged. */
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

#include "disk.h"
#include "judge_bochs.h"
#include "verdict.h"

namespace {

/* The debugger's report of one stop and the registers there. */
std::string bochs_stop(const std::string &how, uint32_t at, uint64_t tick, unsigned rax,
		       unsigned rbx)
{
	// The text with the `how` strings used in these tests stays below 400 characters. snprintf
	// would cut a much longer one, and the register lines at the end would go first.
	char s[400];
	// The address goes in twice, as a 12-digit linear address and as its low 16 bits behind
	// segment 0000: 0x8279 gives [0x000000008279] 0000:8279. `how` opens the report with no line
	// break before it, so whatever the program printed last runs straight into it.
	std::snprintf(
	    s, sizeof s,
	    "%s\nNext at t=%llu\n(0) [0x%012x] 0000:%04x (unk. ctxt): cli ; fa\nCPU0:\n"
	    "rax: 00000000_%08x\nrbx: 00000000_%08x\nrcx: 00000000_00090000\n"
	    "eflags 0x00000046: id vip vif ac vm rf nt IOPL=0 of df if tf sf ZF af PF cf\n",
	    how.c_str(), (unsigned long long)tick, at, at & 0xffff, rax, rbx);
	return s;
}

std::string breakpoint(int n, uint32_t at)
{
	char s[100];
	// The number tells the stops apart: in these tests 1 is the boot sector's halt loop, 2 the
	// program's end and 3 its entry.
	std::snprintf(s, sizeof s, "(0) Breakpoint %d, 0x%016x in ?? ()", n, at);
	return s;
}

// The stop at power-on has a "Next at" line but no breakpoint, so on its own it must not be taken
// for a program's entry or end.
const std::string bochs_start = "00000000000i[      ] reading configuration from bochsrc\n"
				"Next at t=0\n"
				"(0) [0x0000fffffff0] f000:fff0 (unk. ctxt): jmpf 0xf000:e05b ; "
				"ea5be000f0\n";

/* Bochs's output as the debugger leaves it: stopped at the program's
 * entry, the time limit set, the program's bytes, its end at `at`. */
std::string bochs_output(const std::string &console, uint32_t at, unsigned rax, unsigned rbx)
{
	// The entry's rax differs from the one at the end, so registers taken from the wrong stop show
	// up. The last line carries another address, 0x83ef, after the final registers; the address
	// wanted is the one in the stop's own report.
	return bochs_start +
	       bochs_stop(breakpoint(3, emu::program_entry()), emu::program_entry(), 13626708,
			  0xf0000000, 0) +
	       "Time breakpoint inserted. Delta = 240000000\n" + console +
	       bochs_stop(breakpoint(2, at), at, 29631195, rax, rbx) +
	       "(0).[29631195] [0x0000000083ef] 0000:83ef (unk. ctxt): cli ; fa\n";
}

TEST(BochsOutput, KeepsTheProgramsBytesAndWhereAndWhenItStopped)
{
	emu::BochsStop stop;
	/* bytes of every kind, lines that look like the debugger's among them */
	std::string console = "\x91\xab\xae\r\nNext at t=5\r\n(0) [0x1] x\r\n"
			      "(0) Breakpoint 9, 0x1\r\neflags 0x2\r\nno newline";

	// This console ends without a line break, so the end's report begins in the middle of a line,
	// right after "no newline".
	ASSERT_TRUE(emu::read_bochs_output(bochs_output(console, 0x8279, 0x17e, 0x203), stop));
	EXPECT_EQ(stop.console, console);
	EXPECT_TRUE(stop.entered);
	EXPECT_TRUE(stop.ended);
	EXPECT_FALSE(stop.time_limit);
	EXPECT_EQ(stop.entry_tick, 13626708u);
	EXPECT_EQ(stop.tick, 29631195u);
	EXPECT_EQ(stop.address, 0x8279u);
	// Just the low bytes of the registers are wanted: rax 0x17e gives 0x7e, and rbx 0x203 gives
	// 0x03.
	EXPECT_EQ(stop.al, 0x7e);
	EXPECT_EQ(stop.bl, 0x03);
}

TEST(BochsOutput, WithoutTheBreakpointBochsNeverGotThere)
{
	emu::BochsStop stop;
	std::string out = bochs_output("text", 0x8279, 0, 0);

	// Cut before the first breakpoint, the output is bochs_start and nothing more.
	EXPECT_FALSE(emu::read_bochs_output(out.substr(0, out.find("(0) Breakpoint")), stop));
	// Here the end's breakpoint is still present, but the power-on lines and the entry's stop are
	// gone, and the reading must fail all the same.
	EXPECT_FALSE(emu::read_bochs_output(out.substr(out.find("text")), stop));
	/* at the entry, and no stop after it: the program never got to an end */
	ASSERT_TRUE(emu::read_bochs_output(out.substr(0, out.find("text") + 4), stop));
	EXPECT_TRUE(stop.entered);
	EXPECT_FALSE(stop.ended);
	EXPECT_EQ(stop.console, "text");
}

TEST(BochsOutput, TheTimeLimitAndTheStandInsFailureAreToldApart)
{
	emu::BochsStop stop;
	std::string limit = bochs_output("", 0, 0, 0);
	// The 18 characters are "Delta = 240000000" and its line break, so the cut falls exactly where
	// the program's own bytes begin.
	limit = limit.substr(0, limit.find("Delta = 240000000\n") + 18) + "looping" +
		bochs_stop("(0) Caught time breakpoint", emu::program_entry(), 253626708, 0, 0);
	// This stop is at the entry's own address, so the address cannot tell the two apart; the
	// "Caught time breakpoint" wording does. Its tick is the entry's plus the limit: 13626708 +
	// 240000000 = 253626708.
	ASSERT_TRUE(emu::read_bochs_output(limit, stop));
	EXPECT_TRUE(stop.entered && stop.ended);
	EXPECT_TRUE(stop.time_limit);
	EXPECT_EQ(stop.tick - stop.entry_tick, 240000000u);
	EXPECT_EQ(stop.console, "looping");

	/* stopped in the boot sector's halt loop before any program ran */
	const uint32_t failed = emu::halt_loops()[0];
	// The same `stop` is filled a second time, so the reading must also clear what the time-limit
	// run left in it: entered, time_limit and the console's "looping".
	ASSERT_TRUE(emu::read_bochs_output(
	    bochs_start + bochs_stop(breakpoint(1, failed), failed, 1300000, 0x0e00, 0x0203),
	    stop));
	EXPECT_FALSE(stop.entered);
	EXPECT_TRUE(stop.ended);
	EXPECT_FALSE(stop.time_limit);
	EXPECT_EQ(stop.address, failed);
	EXPECT_EQ(stop.bl, 3);
	EXPECT_EQ(stop.console, "");
}

/* Bochs's log around the beeps its display tells. */
std::string beep_log(const std::vector<std::pair<uint64_t, double>> &beeps)
{
	std::string log = "00000000000i[PCSPK ] Forwarding beep to gui\n";
	for (auto b : beeps) {
		char line[120];
		// A frequency of 0 stands for the beep going off. Two decimals are printed, so the table's
		// frequencies must have no more than two to come back unchanged.
		if (b.second > 0)
			std::snprintf(line, sizeof line,
				      "%011llud[RFB   ] GUI Beep ON (frequency=%.2f)\n",
				      (unsigned long long)b.first, b.second);
		else
			std::snprintf(line, sizeof line, "%011llud[RFB   ] GUI Beep OFF\n",
				      (unsigned long long)b.first);
		// A line from the same display device follows each beep and must be passed over. Its tick
		// is fixed, so the log's ticks do not rise steadily.
		log += line + std::string("00013626708d[RFB   ] replacing the mouse bitmaps\n");
	}
	return log;
}

TEST(BochsBeeps, EachToneOnBochsClockFromTheProgramsStart)
{
	// At 4000000 ticks a second, 4000 ticks are one millisecond. The run is 29631195 - 13626708 =
	// 16004487 ticks, which is 4001.12175 ms.
	const uint64_t start = 13626708, end = 29631195, ips = 4000000;
	const struct {
		const char *what;
		std::vector<std::pair<uint64_t, double>> beeps; /* tick, Hz (0: off) */
		// Start in ms from the program's entry, length in ms, Hz and whole cycles. In the first
		// row the tone starts (13627779 - 13626708) / 4000 = 0.26775 ms in and lasts 16003314 /
		// 4000 = 4000.8285 ms; at 850.45 Hz that is about 3402.50 cycles, given as 3403.
		std::vector<emu::Tone> tones;
		// True when the tone's OFF comes at the run's last tick. In the first row it comes 102
		// ticks earlier, so the program switched it off itself.
		bool left_on;
	} table[] = {
	    {"as PITDEMO.COM",
	     {{0, 0}, {13627779, 850.45}, {29631093, 0}, {end, 0}},
	     {{0.26775, 4000.8285, 850.45, 3403}},
	     false},
	    {"left on: Bochs's exit switches it off",
	     {{0, 0}, {13627779, 850.45}, {end, 0}},
	     {{0.26775, 4000.854, 850.45, 3403}},
	     true},
	    {"the count changed while it sounds",
	     {{start + 4000, 850.45}, {start + 8000, 1000}, {start + 12000, 0}},
	     {{1, 1, 850.45, 1}, {2, 1, 1000, 1}},
	     false},
	    {"none", {{0, 0}, {end, 0}}, {}, false},
	};
	for (const auto &t : table) {
		SCOPED_TRACE(t.what);
		// Starts as the opposite of the expected answer, so a reading that never sets it fails.
		bool left_on = !t.left_on;
		emu::Sound s = emu::read_bochs_beeps(beep_log(t.beeps), start, end, ips, left_on);
		ASSERT_TRUE(s.read);
		EXPECT_NEAR(s.ms, 4001.12175, 1e-6);
		EXPECT_EQ(left_on, t.left_on);
		// An ASSERT, since the loop below indexes both lists by the same i.
		ASSERT_EQ(s.tones.size(), t.tones.size());
		for (size_t i = 0; i < t.tones.size(); i++) {
			EXPECT_NEAR(s.tones[i].start_ms, t.tones[i].start_ms, 1e-6);
			EXPECT_NEAR(s.tones[i].ms, t.tones[i].ms, 1e-6);
			EXPECT_DOUBLE_EQ(s.tones[i].hz, t.tones[i].hz);
			EXPECT_EQ(s.tones[i].cycles, t.tones[i].cycles);
		}
	}
	bool left_on;
	EXPECT_FALSE(emu::read_bochs_beeps("", start, end, ips, left_on).read);
}

TEST(BochsHarness, FindsTheStandInsHaltLoops)
{
	std::vector<uint32_t> h = emu::halt_loops();

	ASSERT_EQ(h.size(), 6u);
	// The BIOS loads the 512-byte boot sector at 0x7c00, so 0x7e00 is the first address past it.
	EXPECT_LT(h[0], 0x7e00u) << "the failure's halt is in the boot sector";
	EXPECT_GE(h[1], 0x7e00u);
	/* the stand-in's own stops, each told apart by the bytes before it or
	 * by its symbol (a resident end) */
	const std::vector<uint32_t> stops = {emu::writes_limit_halt(), emu::cpu_fault_halt(),
					     emu::dos_calls_limit_halt(),
					     emu::standin_resident_end};
	// The search skips the first two loops, checked above. Four stops, all found among the four
	// loops left and no two equal, account for each of those loops.
	for (size_t i = 0; i < stops.size(); i++) {
		EXPECT_NE(std::find(h.begin() + 2, h.end(), stops[i]), h.end()) << stops[i];
		for (size_t j = 0; j < i; j++)
			EXPECT_NE(stops[i], stops[j]) << i << " " << j;
	}
}

TEST(BochsHarness, FindsWhereTheStandInStartsThePrograms)
{
	const uint32_t entry = emu::program_entry();

	/* offset 0100h of a segment of its own, above the stand-in */
	EXPECT_EQ(entry % 16, 0u);
	// On a linear address this asks for more than a paragraph boundary: the segment must start at
	// a multiple of 64 KB, as 1000h:0100h = 0x10100 does.
	EXPECT_EQ(entry & 0xffff, 0x0100u);
	EXPECT_GT(entry, 0x7c00u + emu::standin_image.size());
}

TEST(BochsHarness, FloppyIsOneAndAHalfMegabytesWithTheProgramBehindTheConfig)
{
	std::vector<uint8_t> com = {0xb8, 0x03, 0x4c, 0xcd, 0x21};
	std::vector<uint8_t> img = emu::make_floppy(com);

	// 80 tracks, 2 sides and 18 sectors of 512 bytes. As an ASSERT it also keeps the indexing
	// below within the image.
	ASSERT_EQ(img.size(), 1474560u);
	// The boot signature closes the first sector; a PC BIOS looks for it before starting a floppy.
	EXPECT_EQ(img[510], 0x55);
	EXPECT_EQ(img[511], 0xaa);
	EXPECT_TRUE(std::search(img.begin(), img.end(), com.begin(), com.end()) != img.end());
}

/* A run as PITDEMO.COM makes it on Bochs, with its beeps. */
struct Made {
	emu::BochsRun run;
};

Made good_run()
{
	Made m;
	m.run.ran = true;
	m.run.exit_status = 0;
	m.run.seconds = 0.7;
	m.run.program_ms = 4001.1;
	for (int n = 0; n < 3; n++)
		m.run.console += verify::expected_line(n, n == 0 ? 0xb4 : n == 1 ? 0x98 : 0x36);
	m.run.speaker.read = true;
	m.run.speaker.ms = 4001.1;
	// 850.45 Hz is the timer's 1193180 Hz over 1403, the whole part of 1193180 / 850.
	m.run.speaker.tones = {{0.3, 4000.8, 850.45, 3403}};
	return m;
}

TEST(BochsJudge, EachFaultIsFoundForWhatItIs)
{
	struct Case {
		const char *name;
		std::optional<verify::FaultCode> fault; /* none: holds */
		// A plain function pointer is enough because the lambdas in the table capture nothing.
		void (*change)(Made &);
	} table[] = {
	    {"as PITDEMO.COM runs", std::nullopt, [](Made &) {}},
	    {"exit status 1", verify::FaultCode::exit_status,
	     [](Made &m) { m.run.exit_status = 1; }},
	    {"counter 2 in mode 2", verify::FaultCode::counter2_status,
	     [](Made &m) {
		     // Counter 2's 0x36 ends its line as 110110. The last "11" begins at the fourth digit,
		     // so 110 is kept and 100 added: 110100 is 0x34, whose mode bits say 2 instead of 3.
		     m.run.console = m.run.console.substr(0, m.run.console.rfind("11")) + "100\r\n";
	     }},
	    {"LF without CR", verify::FaultCode::output,
	     [](Made &m) { m.run.console.erase(m.run.console.find('\r'), 1); }},
	    {"counter 1's status given for counter 0", verify::FaultCode::counter0_status,
	     [](Made &m) {
		     m.run.console = verify::expected_line(0, 0x98) +
				     verify::expected_line(1, 0x98) +
				     verify::expected_line(2, 0x36);
	     }},
	    {"count 1401", std::nullopt, [](Made &m) { m.run.speaker.tones[0].hz = 851.66; }},
	    {"1000 Hz", verify::FaultCode::tone_frequency,
	     [](Made &m) { m.run.speaker.tones[0].hz = 1002.3; }},
	    /* as the sound card's recording would play it: no more */
	    {"882 Hz", verify::FaultCode::tone_frequency,
	     [](Made &m) { m.run.speaker.tones[0].hz = 882.0; }},
	    {"a 2 s tone", verify::FaultCode::tone_length,
	     [](Made &m) { m.run.speaker.tones[0].ms = 2000; }},
	    {"a wait 1 ms early", verify::FaultCode::tone_length,
	     [](Made &m) { m.run.speaker.tones[0].ms = 3999.8; }},
	    {"a wait 25 ms late", verify::FaultCode::tone_length,
	     [](Made &m) { m.run.speaker.tones[0].ms = 4025.8; }},
	    {"two tones", verify::FaultCode::tone,
	     [](Made &m) { m.run.speaker.tones.push_back(m.run.speaker.tones[0]); }},
	    {"no beeps told", verify::FaultCode::tone, [](Made &m) { m.run.speaker = {}; }},
	    {"the speaker left on", verify::FaultCode::speaker_off,
	     [](Made &m) { m.run.speaker_left_on = true; }},
	    {"ended by staying resident", verify::FaultCode::stayed_resident,
	     [](Made &m) { m.run.resident = true; }},
	    {"Bochs did not run", verify::FaultCode::run,
	     [](Made &m) {
		     m.run.ran = false;
		     m.run.error = "no bochs";
	     }},
	};
	for (const Case &c : table) {
		SCOPED_TRACE(c.name);
		// A fresh good run for each row, so a fault comes from that row's change alone.
		Made m = good_run();
		c.change(m);
		verify::CaseResult r = verify::judge_bochs(m.run);
		EXPECT_EQ(r.emulator, verify::Emulator::bochs);
		/* on Bochs's own clock no fault is the host's: none is run again */
		EXPECT_EQ(verify::attempt_verdict(r, !m.run.ran),
			  m.run.ran ? r.ok() ? verify::Verdict::holds : verify::Verdict::fails
				    : verify::Verdict::could_not_judge);
		if (!c.fault) {
			EXPECT_TRUE(r.ok());
			for (const verify::Fault &f : r.faults)
				ADD_FAILURE() << f.code << ": " << f.text;
			EXPECT_EQ(r.status, (std::vector<int>{0xb4, 0x98, 0x36}));
		} else {
			EXPECT_FALSE(r.ok());
			// Other faults may stand beside the expected one; this asks just that it is among
			// them.
			EXPECT_TRUE(r.has(*c.fault));
		}
	}
}

/* The lines' judge is DOSBox's, the exit status Bochs's own: one fault for
 * it, which names the stand-in's code for a call it does not answer. */
TEST(BochsJudge, OneExitStatusFaultThatNamesCode127)
{
	Made m = good_run();
	m.run.exit_status = 0x7f;
	verify::CaseResult r = verify::judge_bochs(m.run);
	int seen = 0;
	// Counted, since has() would not notice the same fault reported twice, once by each judge.
	for (const verify::Fault &f : r.faults)
		if (f.code == verify::FaultCode::exit_status) {
			seen++;
			EXPECT_NE(f.text.find("a DOS call the stand-in does not answer"),
				  std::string::npos)
			    << f.text;
		}
	EXPECT_EQ(seen, 1);
}

} // namespace
