/* The Bochs harness and its judge without Bochs: reading its output, the
 * floppy, the tone's tolerance, and made-up runs judged. */
#include <algorithm>
#include <gtest/gtest.h>

#include "judge_bochs.h"

namespace {

/* Bochs's output as the debugger leaves it, around the program's bytes. */
std::string bochs_output(const std::string &console, uint32_t at, unsigned rax, unsigned rbx)
{
	char brk[200], regs[200];
	std::snprintf(brk, sizeof brk,
		      "(0) Breakpoint 2, 0x%016x in ?? ()\nNext at t=8270200714\n"
		      "(0) [0x%012x] 0000:%04x (unk. ctxt): cli ; fa\nCPU0:\n",
		      at, at, at);
	std::snprintf(regs, sizeof regs, "rax: 00000000_%08x\nrbx: 00000000_%08x\n", rax, rbx);
	return "00000000000i[      ] reading configuration from bochsrc\n"
	       "Next at t=0\n"
	       "(0) [0x0000fffffff0] f000:fff0 (unk. ctxt): jmpf 0xf000:e05b ; ea5be000f0\n" +
	       console + brk + regs + "rcx: 00000000_00090000\n";
}

TEST(BochsOutput, KeepsTheProgramsBytesAndWhereItStopped)
{
	emu::BochsStop stop;
	/* bytes of every kind, a line that looks like the debugger's among them */
	std::string console = "\x91\xab\xae\r\nNext at t=5\r\n(0) [0x1] x\r\nno newline";

	ASSERT_TRUE(emu::read_bochs_output(bochs_output(console, 0x8279, 0x17e, 0x203), stop));
	EXPECT_EQ(stop.console, console);
	EXPECT_EQ(stop.address, 0x8279u);
	EXPECT_EQ(stop.al, 0x7e);
	EXPECT_EQ(stop.bl, 0x03);
}

TEST(BochsOutput, WithoutTheBreakpointBochsNeverGotThere)
{
	emu::BochsStop stop;
	std::string out = bochs_output("text", 0x8279, 0, 0);

	EXPECT_FALSE(emu::read_bochs_output(out.substr(0, out.find("(0) Breakpoint")), stop));
	EXPECT_FALSE(emu::read_bochs_output(out.substr(out.find("text")), stop));
	EXPECT_FALSE(emu::read_bochs_output(out.substr(0, out.find("rax")), stop));
}

TEST(BochsHarness, FindsTheStandInsTwoHaltLoops)
{
	std::vector<uint32_t> h = emu::halt_loops();

	ASSERT_EQ(h.size(), 2u);
	EXPECT_LT(h[0], 0x7e00u) << "the failure's halt is in the boot sector";
	EXPECT_GE(h[1], 0x7e00u);
}

TEST(BochsHarness, FloppyIsOneAndAHalfMegabytesWithTheProgramBehindTheConfig)
{
	std::vector<uint8_t> com = {0xb8, 0x03, 0x4c, 0xcd, 0x21};
	std::vector<uint8_t> img = emu::make_floppy(com);

	ASSERT_EQ(img.size(), 1474560u);
	EXPECT_EQ(img[510], 0x55);
	EXPECT_EQ(img[511], 0xaa);
	EXPECT_TRUE(std::search(img.begin(), img.end(), com.begin(), com.end()) != img.end());
}

TEST(BochsTone, QuantisedToWholeSampleHalfPeriods)
{
	struct {
		double hz;
		bool ok;
	} table[] = {
	    {882.0, true},  {883.4, true},  {848.1, true},   {850.45, true},
	    {884.0, false}, {865.0, false}, {1000.0, false}, {425.2, false},
	};
	for (auto t : table)
		EXPECT_EQ(verify::bochs_tone_plausible(t.hz), t.ok) << t.hz << " Hz";
}

/* A run as PITDEMO.COM makes it on Bochs, and its recording. */
struct Made {
	emu::BochsRun run;
	emu::Sound sound;
};

Made good_run()
{
	Made m;
	m.run.ran = true;
	m.run.exit_status = 0;
	m.run.seconds = 7.2;
	for (int n = 0; n < 3; n++)
		m.run.console += verify::expected_line(n, n == 0 ? 0xb4 : n == 1 ? 0x98 : 0x36);
	m.sound.read = true;
	m.sound.tones = {{1.1, 3998.9, 882.0, 3527}};
	return m;
}

TEST(BochsJudge, EachFaultIsFoundForWhatItIs)
{
	struct Case {
		const char *name, *fault; /* "" : holds */
		void (*change)(Made &);
	} table[] = {
	    {"as PITDEMO.COM runs", "", [](Made &) {}},
	    {"exit status 1", "exit_status", [](Made &m) { m.run.exit_status = 1; }},
	    {"counter 2 in mode 2", "counter2_status",
	     [](Made &m) {
		     m.run.console = m.run.console.substr(0, m.run.console.rfind("11")) + "100\r\n";
	     }},
	    {"LF without CR", "output",
	     [](Made &m) { m.run.console.erase(m.run.console.find('\r'), 1); }},
	    {"counter 1's status given for counter 0", "counter0_status",
	     [](Made &m) {
		     m.run.console = verify::expected_line(0, 0x98) +
				     verify::expected_line(1, 0x98) +
				     verify::expected_line(2, 0x36);
	     }},
	    {"1000 Hz", "tone_frequency", [](Made &m) { m.sound.tones[0].hz = 1002.3; }},
	    {"a 2 s tone", "tone_length", [](Made &m) { m.sound.tones[0].ms = 2000; }},
	    {"two tones", "tone", [](Made &m) { m.sound.tones.push_back(m.sound.tones[0]); }},
	    {"no recording", "tone", [](Made &m) { m.sound = {}; }},
	    {"Bochs did not run", "run",
	     [](Made &m) {
		     m.run.ran = false;
		     m.run.error = "no bochs";
	     }},
	};
	for (const Case &c : table) {
		SCOPED_TRACE(c.name);
		Made m = good_run();
		c.change(m);
		verify::CaseResult r = verify::judge_bochs(m.run, m.sound);
		EXPECT_EQ(r.emulator, verify::Emulator::bochs);
		if (!*c.fault) {
			EXPECT_TRUE(r.ok());
			for (const verify::Fault &f : r.faults)
				ADD_FAILURE() << f.code << ": " << f.text;
			EXPECT_EQ(r.status, (std::vector<int>{0xb4, 0x98, 0x36}));
		} else {
			EXPECT_FALSE(r.ok());
			EXPECT_TRUE(r.has(c.fault));
		}
	}
}

/* The lines' judge is DOSBox's, the exit status Bochs's own: one fault for
 * it, which names the stand-in's code for a call it does not answer. */
TEST(BochsJudge, OneExitStatusFaultThatNamesCode127)
{
	Made m = good_run();
	m.run.exit_status = 0x7f;
	verify::CaseResult r = verify::judge_bochs(m.run, m.sound);
	int seen = 0;
	for (const verify::Fault &f : r.faults)
		if (f.code == "exit_status") {
			seen++;
			EXPECT_NE(f.text.find("a DOS call the stand-in does not answer"),
				  std::string::npos)
			    << f.text;
		}
	EXPECT_EQ(seen, 1);
}

} // namespace
