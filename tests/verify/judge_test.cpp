/*
 * The judge on traces made here: one as a sound program leaves it, and
 * the same with one thing changed. Each change a program may make must
 * pass; each fault must be told by its own code.
 */
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "judge.h"
#include "test_name.h"

namespace {

using verify::expected_line;

/* What the made-up program does; the defaults are a sound run. */
struct Script {
	bool console = true;
	bool mode3 = false;
	bool latch_at_startup = false; /* a counter-latch, not a read-back */
	bool hook_break = true;	       /* INT 21h 35h and 25h at start-up */
	uint8_t startup_control = 0;   /* a control word written at start-up */
	uint8_t control = 0xb6;
	uint8_t count_lo = 0x7b, count_hi = 0x05;
	uint8_t port_b = 0x30;
	uint8_t off_mask = 0xfc;
	bool reread_port_b = false;
	uint8_t status2_shown = 0xb6; /* counter 2's byte as the line shows it */
	bool cr = true;
	bool output_late = false;  /* console lines only at exit */
	bool output_early = false; /* file lines while the tone sounds */
	bool devinfo_late = false; /* asks DOS about standard output at its first line */
	uint16_t wait_port = 0;	   /* a port touched during the wait */
	uint16_t foreign = 0;	   /* a port touched before the tone */
	double wait_ms = 4000;
	uint8_t exit_code = 0;
	uint16_t unsupported = 0;
	double tone_hz = 850.45;
	uint8_t startup_size = 1;  /* bytes of start-up's read of counter 0 */
	bool short_writes = false; /* the stand-in takes all but each write's last byte */
	int retries = 0;	   /* empty writes after each short one, retrying */
};

class Trace
{
public:
	explicit Trace(const Script &s) : s_(s)
	{
		run.ran = true;
	}

	void port(bool write, uint16_t p, uint8_t v)
	{
		run.trace.ports.push_back({us, p, v, write});
		us += 2;
	}
	void dos(uint8_t ah, uint8_t al, uint8_t bl, const std::string &out = "")
	{
		run.trace.dos.push_back({us, us + 10, ah, al, bl, out, run.trace.ports.size()});
		us += 20;
		if (ah == 0x40 && bl == 1)
			run.console += out;
	}
	/* counter 0 as QEMU runs it from the trace's clock */
	unsigned count0() const
	{
		long clocks = (long)(us * 1.19318);

		if (s_.mode3)
			return (65536 - 2 * (clocks % 32768)) & 0xffff;
		return (65536 - clocks % 65536) & 0xffff;
	}
	unsigned latch0()
	{
		unsigned c = count0();

		port(true, 0x43, 0x00);
		port(false, 0x40, c & 0xff);
		port(false, 0x40, c >> 8);
		return c;
	}

	emu::QemuRun run;
	int64_t us = 0;

private:
	const Script &s_;
};

std::string line(int n, uint8_t status, bool cr)
{
	std::string l = expected_line(n, status);

	if (!cr)
		l.erase(l.size() - 2, 1);
	return l;
}

verify::CaseResult judge(const Script &s)
{
	Trace t(s);
	const uint8_t status[3] = {(uint8_t)(s.mode3 ? 0xb6 : 0x34), 0x06, 0xb6};
	std::string lines;
	auto write = [&](const std::string &l) {
		t.dos(0x40, 0, 1, s.short_writes ? l.substr(0, l.size() - 1) : l);
		for (int i = 0; i < s.retries; i++)
			t.dos(0x40, 0, 1, "");
	};

	t.dos(0x44, 0x00, 1);
	if (s.latch_at_startup) {
		t.latch0();
	} else {
		t.port(true, 0x43, 0xe2);
		t.port(false, 0x40, status[0]);
		t.run.trace.ports.back().size = s.startup_size;
	}
	if (s.startup_control)
		t.port(true, 0x43, s.startup_control);
	if (s.foreign)
		t.port(false, s.foreign, 0);
	if (s.hook_break) {
		t.dos(0x35, 0x23, 0);
		t.dos(0x25, 0x23, 0);
	}
	t.port(true, 0x43, s.control);
	t.port(true, 0x42, s.count_lo);
	t.port(true, 0x42, s.count_hi);
	t.port(false, 0x61, s.port_b);
	t.port(true, 0x61, s.port_b | 3);
	int64_t on = t.us;
	for (int n = 0; n < 3; n++) {
		if (s.devinfo_late && n == 0)
			t.dos(0x44, 0x00, 1);
		t.port(true, 0x43, (uint8_t)(0xe0 | 2 << n));
		t.port(false, 0x40 + n, status[n]);
		std::string l = line(n, n == 2 ? s.status2_shown : status[n], s.cr);
		if (s.console == !s.output_late)
			write(l);
		else
			lines += l;
	}
	if (s.output_early) {
		write(lines);
		lines.clear();
	}
	double clocks = 0, want = s.wait_ms * 1193.18;
	unsigned last = t.latch0();
	while (clocks < want) {
		t.us += 100;
		unsigned now = t.latch0();
		clocks += ((last - now) & 0xffff) / (s.mode3 ? 2 : 1);
		last = now;
		if (s.wait_port)
			t.port(false, s.wait_port, 0);
	}
	if (s.reread_port_b)
		t.port(false, 0x61, s.port_b);
	t.port(true, 0x61, s.port_b & s.off_mask);
	int64_t off = t.us;
	if (!lines.empty())
		write(lines);
	if (s.unsupported) {
		t.dos(s.unsupported >> 8, s.unsupported & 0xff, 0);
		t.run.trace.end = emu::End::unsupported;
		t.run.trace.unsupported_ax = s.unsupported;
	} else {
		t.dos(0x4c, s.exit_code, 0);
		t.run.trace.end = emu::End::exit;
		t.run.trace.code = s.exit_code;
	}
	t.run.qemu_status = (s.exit_code << 1 | 1) & 0xff;
	t.run.trace.started = true;

	emu::Sound sound;
	sound.read = true;
	double ms = (off - on) / 1000.0;
	sound.tones.push_back({0, ms, s.tone_hz, (int)(ms * s.tone_hz / 1000)});
	emu::QemuCase c;
	c.console = s.console;
	c.counter0_mode3 = s.mode3;
	if (s.short_writes)
		c.writes = emu::QemuCase::Writes::short_by_one;
	return verify::judge_qemu(c, t.run, sound);
}

struct Row {
	const char *what;
	std::function<void(Script &)> change;
	const char *fault; /* nullptr: the run must pass */
};

const Row rows[] = {
    {"a sound run on a console", [](Script &) {}, nullptr},
    {"a sound run into a file", [](Script &s) { s.console = false; }, nullptr},
    {"counter 0 in mode 3", [](Script &s) { s.mode3 = true; }, nullptr},
    {"start-up latches counter 0's count", [](Script &s) { s.latch_at_startup = true; }, nullptr},
    {"no Ctrl-C hook through DOS", [](Script &s) { s.hook_break = false; }, nullptr},
    {"port B read as 0x03", [](Script &s) { s.port_b = 0x03; }, nullptr},

    {"counter 2 in mode 2", [](Script &s) { s.control = 0xb4; }, "control_word"},
    {"count 1404", [](Script &s) { s.count_lo = 0x7c; }, "count"},
    {"count bytes swapped",
     [](Script &s) {
	     s.count_lo = 0x05;
	     s.count_hi = 0x7b;
     },
     "count"},
    {"port B read again to switch off", [](Script &s) { s.reread_port_b = true; }, "port_b_reads"},
    {"switch-off clears bit 0 only",
     [](Script &s) {
	     s.port_b = 0x03;
	     s.off_mask = 0xfe;
     },
     "port_b_value"},
    {"start-up sets counter 0's mode", [](Script &s) { s.startup_control = 0x34; }, "startup"},
    {"a 16-bit read of counter 0", [](Script &s) { s.startup_size = 2; }, "access_size"},
    {"a port it has no business with", [](Script &s) { s.foreign = 0x70; }, "foreign_port"},
    {"the wait reads counter 2", [](Script &s) { s.wait_port = 0x42; }, "wait_ports"},
    {"a wait of 2000 ms", [](Script &s) { s.wait_ms = 2000; }, "wait"},
    {"a wait 1.5 ms too long", [](Script &s) { s.wait_ms = 4001.5; }, "wait"},
    {"a wait of 2000 ms in mode 3",
     [](Script &s) {
	     s.mode3 = true;
	     s.wait_ms = 2000;
     },
     "wait"},
    {"LF without CR", [](Script &s) { s.cr = false; }, "line_end"},
    {"a line not the status read", [](Script &s) { s.status2_shown = 0x36; }, "digits"},
    {"console lines only at exit", [](Script &s) { s.output_late = true; }, "line_timing"},
    {"file lines while the tone sounds",
     [](Script &s) {
	     s.console = false;
	     s.output_early = true;
     },
     "line_timing"},
    {"standard output asked about during the report", [](Script &s) { s.devinfo_late = true; },
     "dos_during_tone"},
    {"exit status 1", [](Script &s) { s.exit_code = 1; }, "exit_status"},
    {"a DOS call the stand-in does not answer", [](Script &s) { s.unsupported = 0x4800; },
     "dos_call"},
    {"a tone 2 Hz high", [](Script &s) { s.tone_hz = 852.5; }, "tone_frequency"},

    {"short writes, none tried again, exit status 1",
     [](Script &s) {
	     s.short_writes = true;
	     s.exit_code = 1;
     },
     nullptr},
    {"short writes into a file",
     [](Script &s) {
	     s.short_writes = true;
	     s.console = false;
	     s.exit_code = 1;
     },
     nullptr},
    {"short writes not told by the exit status", [](Script &s) { s.short_writes = true; },
     "exit_status"},
    {"short writes, each lost byte tried once more",
     [](Script &s) {
	     s.short_writes = true;
	     s.exit_code = 1;
	     s.retries = 1;
     },
     "output"},
    {"short writes, each lost byte tried again and again",
     [](Script &s) {
	     s.short_writes = true;
	     s.exit_code = 1;
	     s.retries = 100;
     },
     "output"},
};

void PrintTo(const Row &r, std::ostream *o)
{
	*o << r.what;
}

class JudgeQemu : public testing::TestWithParam<Row>
{
};

TEST_P(JudgeQemu, TellsEachFaultByItsCode)
{
	Script s;
	GetParam().change(s);
	verify::CaseResult r = judge(s);
	std::string faults;
	for (const verify::Fault &f : r.faults)
		faults += "[" + f.code + "] " + f.text + "\n";

	if (!GetParam().fault)
		EXPECT_TRUE(r.ok()) << faults;
	else
		EXPECT_TRUE(r.has(GetParam().fault)) << faults;
}

INSTANTIATE_TEST_SUITE_P(Runs, JudgeQemu, testing::ValuesIn(rows),
			 [](const testing::TestParamInfo<Row> &i) {
				 return test_name(i.param.what);
			 });

TEST(JudgeDosbox, WantsThreeWellFormedLinesAndStatusZero)
{
	emu::DosboxRun run;
	run.ran = true;
	run.exit_status = 0;
	run.seconds = 4.5;
	run.output = expected_line(0, 0xb6) + expected_line(1, 0x94) + expected_line(2, 0x36);
	EXPECT_TRUE(verify::judge_dosbox(run).ok());

	emu::DosboxRun mode2 = run;
	mode2.output = expected_line(0, 0xb6) + expected_line(1, 0x94) + expected_line(2, 0x34);
	EXPECT_TRUE(verify::judge_dosbox(mode2).has("counter2_status"));

	emu::DosboxRun zeros = run;
	zeros.output = expected_line(0, 0xb6) + expected_line(1, 0x94) +
		       std::string(expected_line(2, 0x36)).insert(26, "00");
	EXPECT_TRUE(verify::judge_dosbox(zeros).has("output"));

	emu::DosboxRun quick = run;
	quick.seconds = 2.5;
	EXPECT_TRUE(verify::judge_dosbox(quick).has("wait"));

	emu::DosboxRun status = run;
	status.exit_status = 1;
	EXPECT_TRUE(verify::judge_dosbox(status).has("exit_status"));
}

/* A square wave as the WAV recorder gives it, with silence around it. */
std::vector<int> square(double hz, double ms, int rate)
{
	std::vector<int> v;
	size_t n = (size_t)(ms * rate / 1000);

	for (size_t i = 0; i < n; i++)
		v.push_back(std::fmod(i * hz / rate, 1.0) < 0.5 ? 24000 : -24000);
	return v;
}

TEST(FindTones, MeasuresEachToneApart)
{
	const int rate = 44100;
	std::vector<int> s(rate / 10, 24000);
	std::vector<int> a = square(850.45, 4000, rate), b = square(440, 500, rate);

	s.insert(s.end(), a.begin(), a.end());
	s.insert(s.end(), rate / 10, 24000);
	s.insert(s.end(), b.begin(), b.end());
	std::vector<emu::Tone> t = emu::find_tones(s, rate);

	ASSERT_EQ(t.size(), 2u);
	EXPECT_NEAR(t[0].hz, 850.45, 0.05);
	EXPECT_NEAR(t[0].ms, 4000, 2);
	EXPECT_NEAR(t[0].start_ms, 100, 2);
	EXPECT_NEAR(t[1].hz, 440, 0.05);
	EXPECT_NEAR(t[1].ms, 500, 3);
	EXPECT_TRUE(emu::find_tones(std::vector<int>(rate, 0), rate).empty());
}

} // namespace
