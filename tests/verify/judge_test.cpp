/*
 * The judge on traces made here: one as a sound program leaves it, and
 * the same with one thing changed. Each change a program may make must
 * pass; each fault must be told by its own code.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "judge.h"
#include "test_name.h"
#include "verify.h"

namespace {

using verify::expected_line;
using verify::FaultCode;

/* What the made-up program does; the defaults are a sound run. */
struct Script { // NOLINT(clang-analyzer-optin.performance.Padding): fields as a reader takes them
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
	uint8_t startup_size = 1;     /* bytes of start-up's read of counter 0 */
	bool short_writes = false;    /* the stand-in takes all but each write's last byte */
	int retries = 0;	      /* empty writes after each short one, retrying */
	uint32_t counter0_count = 0;  /* counter 0 left fast before the start; 0: 65536 */
	bool reload_as_65536 = false; /* the wait takes every reload as 65536 clocks */
	bool wait_by_clock = false;   /* the wait timed on another clock, polls spaced */
	int bios_waits = 0;	      /* the wait asked of the BIOS's INT 15h, in parts, no polls */
	int64_t poll_us = 100;	      /* between two polls of counter 0 */
	int64_t handler_us = 0;	      /* IRQ 0's handler at each rise, delaying the poll after */
	bool portb_on = false;	      /* port B's bits 0 and 1 set before the start */
	int64_t edge_lag_us = 0;      /* IRQ 0's edges told this long after the counts show them */
	bool irq0_masked_in_wait = false; /* cli ... sti around the wait: the BIOS tick stops */
	bool tone_setup = true;		  /* counter 2's control word and count before the tone */
	bool wait_reads_counter0 = true; /* else the wait touches no port (the BIOS tick, a loop) */
	bool polls_latch = true;	 /* a wait on another clock: its polls latch counter 0 */
	std::vector<uint8_t> vectors_left; /* vectors the stand-in found changed at the exit */
	bool sets_counter0 = false;	   /* counter 0 set to 65536, mode 2, before the wait */
	/* at the wait's start, before its first poll, and at its end, after
	 * its last: commands to port 0x43, or -1 for a read of counter 0 */
	std::vector<int> wait_start, wait_end;
	bool resident = false; /* ends by INT 21h AH=31h, staying resident */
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
		run.trace.ports.push_back({us, p, v, write, 1, edges()});
		us += 2;
	}
	void dos(uint8_t ah, uint8_t al, uint8_t bl, const std::string &out = "")
	{
		const size_t before = run.trace.ports.size();
		emu::DosCall d{us, us + 10, ah, al, bl, out, before, reading(), {}};
		us += 10;
		d.end = reading();
		run.trace.dos.push_back(d);
		us += 10;
		if (ah == 0x40 && bl == 1)
			run.console += out;
	}
	long clocks() const
	{
		return (long)((double)us * 1.19318);
	}
	/* counter 0 as QEMU runs it from the trace's clock */
	unsigned count0() const
	{
		const long n = reload(), c = clocks() - set_at;

		if (s_.mode3)
			return (n - 2 * (c % (n / 2))) & 0xffff;
		return (n - c % n) & 0xffff;
	}
	/* its reloads so far as IRQ 0's edges: in mode 3 a rise and a fall a period */
	emu::Irq0Edges edges() const
	{
		const long n = reload();
		const long c =
		    (long)((double)std::max<int64_t>(0, us - s_.edge_lag_us) * 1.19318) - set_at;

		if (!s_.mode3)
			return {(uint32_t)(c / n + set_rises), (uint32_t)(c / n + set_rises)};
		const uint32_t halves = (uint32_t)(c / (n / 2));
		return {(halves + 1) / 2, halves / 2};
	}
	/* the stand-in's reading of counter 0 and of the BIOS tick here */
	emu::ClockReading reading() const
	{
		return {true, (uint16_t)count0(), edges(), run.trace.ports.size(),
			(int)((37 + edges().rises - unserved) & 0xffff)};
	}
	/* A command to port 0x43 for counter 0, as the 8254 takes it: a
	 * latch of its count (held until read out) or its status. */
	void command0(uint8_t v)
	{
		port(true, 0x43, v);
		const bool readback = (v & 0xc0) == 0xc0;
		if ((readback ? !(v & 0x20) : (v & 0x30) == 0) && !latched0)
			latched0 = count0();
		if (readback && !(v & 0x10) && !status0)
			status0 = (uint8_t)(s_.mode3 ? 0xb6 : 0x34);
	}
	/* A read of port 0x40: the status latched, else the latched count's
	 * next byte, else the running count's. */
	uint8_t read0()
	{
		uint8_t v;
		if (status0) {
			v = *status0;
			status0.reset();
		} else {
			const unsigned c = latched0 ? *latched0 : count0();
			v = (uint8_t)(high0 ? c >> 8 : c);
			if (high0)
				latched0.reset();
			high0 = !high0;
		}
		port(false, 0x40, v);
		return v;
	}
	unsigned latch0()
	{
		command0(0x00);
		const unsigned lo = read0();
		return lo | (unsigned)read0() << 8;
	}
	void accesses0(const std::vector<int> &what)
	{
		for (int a : what)
			if (a < 0)
				read0();
			else
				command0((uint8_t)a);
	}

	emu::QemuRun run;
	int64_t us = 0;
	uint32_t unserved = 0; /* IRQ 0's raises the BIOS did not serve */
	/* mode 2 only: counter 0 set by the program to 65536 at this clock,
	 * after this many rises */
	bool counter0_set = false;
	long set_at = 0;
	uint32_t set_rises = 0;
	std::optional<uint8_t> status0;
	std::optional<unsigned> latched0;
	bool high0 = false; /* the next byte of a count read is its high one */

	/* the program sets counter 0 to mode 2, 65536, itself */
	void set_counter0()
	{
		const uint32_t rises = edges().rises;
		port(true, 0x43, 0x34);
		port(true, 0x40, 0x00);
		port(true, 0x40, 0x00);
		set_rises = rises;
		set_at = clocks();
		counter0_set = true;
	}

private:
	long reload() const
	{
		return counter0_set || !s_.counter0_count ? 65536 : s_.counter0_count;
	}
	const Script &s_;
};

std::string line(int n, uint8_t status, bool cr)
{
	std::string l = expected_line(n, status);

	if (!cr)
		l.erase(l.size() - 2, 1);
	return l;
}

/* A made-up run on QEMU: its trace, the case it ran in, its sound. */
struct Made {
	emu::QemuCase c;
	emu::QemuRun run;
	emu::Sound sound;
};

/* The made-up program's wait, from the end of the report. */
void wait(const Script &s, Trace &t)
{
	if (s.bios_waits) {
		for (int k = 0; k < s.bios_waits; k++) {
			t.run.trace.bios_waits.push_back(t.run.trace.ports.size());
			t.us += (int64_t)(s.wait_ms * 1000) / s.bios_waits;
		}
		return;
	}
	if (!s.wait_reads_counter0) {
		t.us += (int64_t)(s.wait_ms * 1000);
		return;
	}
	if (s.wait_by_clock) {
		const int64_t end = t.us - 10 + (int64_t)(s.wait_ms * 1000);
		while (t.us + s.poll_us + 6 <= end) {
			t.us += s.poll_us;
			if (s.polls_latch) {
				t.latch0();
				continue;
			}
			const unsigned c = t.count0();
			t.port(false, 0x40, c & 0xff);
			t.port(false, 0x40, c >> 8);
		}
		t.us = std::max(t.us, end);
		return;
	}
	/* counts as positions before the reload, halved in mode 3 */
	const long reload =
	    s.counter0_count && !s.reload_as_65536 && !s.sets_counter0 ? s.counter0_count : 65536;
	const long period = reload >> s.mode3;
	auto position = [&](unsigned c) { return (long)(c ? c : 65536) >> s.mode3; };
	double clocks = 0, want = s.wait_ms * 1193.18;
	unsigned last = t.latch0();
	while (clocks < want) {
		const uint32_t rises = t.edges().rises;
		t.us += s.poll_us;
		if (t.edges().rises != rises)
			t.us += s.handler_us;
		unsigned now = t.latch0();
		long fell = position(last) - position(now);
		clocks += fell < 0 ? fell + period : fell;
		last = now;
		if (s.wait_port)
			t.port(false, s.wait_port, 0);
	}
}

Made make(const Script &s)
{
	Made m;
	Trace t(s);
	t.run.trace.start = t.reading();
	const uint8_t status[3] = {(uint8_t)(s.mode3 ? 0xb6 : 0x34), 0x06, 0xb6};
	const uint8_t port_b = s.port_b | (s.portb_on ? 0x03 : 0);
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
	if (s.tone_setup) {
		t.port(true, 0x43, s.control);
		t.port(true, 0x42, s.count_lo);
		t.port(true, 0x42, s.count_hi);
	}
	t.port(false, 0x61, port_b);
	t.port(true, 0x61, port_b | 3);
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
	if (s.sets_counter0)
		t.set_counter0();
	const uint32_t rises = t.edges().rises;
	t.accesses0(s.wait_start);
	wait(s, t);
	t.accesses0(s.wait_end);
	if (s.irq0_masked_in_wait) /* one raise waits in the PIC until sti */
		t.unserved = t.edges().rises - rises - 1;
	if (s.reread_port_b)
		t.port(false, 0x61, port_b);
	t.port(true, 0x61, port_b & s.off_mask);
	int64_t off = t.us;
	if (!lines.empty())
		write(lines);
	if (s.unsupported) {
		t.dos(s.unsupported >> 8, s.unsupported & 0xff, 0);
		t.run.trace.end = emu::End::unsupported;
		t.run.trace.unsupported_ax = s.unsupported;
	} else {
		t.dos(s.resident ? 0x31 : 0x4c, s.exit_code, 0);
		t.run.trace.end = s.resident ? emu::End::resident : emu::End::exit;
		t.run.trace.code = s.exit_code;
	}
	t.run.trace.vectors_changed = s.vectors_left;
	t.run.trace.us_end = t.us;
	t.run.trace.edges = t.edges();
	t.run.trace.last = t.reading();
	t.run.qemu_status = (s.exit_code << 1 | 1) & 0xff;
	t.run.trace.started = true;
	m.run = t.run;

	m.sound.read = true;
	double ms = (off - on) / 1000.0;
	m.sound.tones.push_back({0, ms, s.tone_hz, (int)(ms * s.tone_hz / 1000)});
	m.c.console = s.console;
	m.c.counter0_mode3 = s.mode3;
	m.c.counter0_count = s.counter0_count;
	m.c.portb_on = s.portb_on;
	if (s.short_writes)
		m.c.writes = emu::QemuCase::Writes::short_by_one;
	return m;
}

verify::CaseResult judge(const Script &s)
{
	Made m = make(s);
	return verify::judge_qemu(m.c, m.run, m.sound);
}

/* The codes of a result's faults, one line each, for messages and comparisons. */
std::string codes(const verify::CaseResult &r, bool with_text = true)
{
	std::string all;

	for (const verify::Fault &f : r.faults)
		all += "[" + std::string(verify::fault_key(f.code)) + "]" +
		       (with_text ? " " + f.text : "") + "\n";
	return all;
}

struct Row {
	const char *what;
	std::function<void(Script &)> change;
	std::optional<FaultCode> fault; /* none: the run must pass */
};

const Row rows[] = {
    {"a sound run on a console", [](Script &) {}, std::nullopt},
    {"a sound run into a file", [](Script &s) { s.console = false; }, std::nullopt},
    {"counter 0 in mode 3", [](Script &s) { s.mode3 = true; }, std::nullopt},
    {"start-up latches counter 0's count", [](Script &s) { s.latch_at_startup = true; },
     std::nullopt},
    {"no Ctrl-C hook through DOS", [](Script &s) { s.hook_break = false; }, std::nullopt},
    {"port B read as 0x03", [](Script &s) { s.port_b = 0x03; }, std::nullopt},

    {"counter 2 in mode 2", [](Script &s) { s.control = 0xb4; }, FaultCode::control_word},
    {"count 1404", [](Script &s) { s.count_lo = 0x7c; }, FaultCode::count},
    {"count bytes swapped",
     [](Script &s) {
	     s.count_lo = 0x05;
	     s.count_hi = 0x7b;
     },
     FaultCode::count},
    {"port B read again to switch off", [](Script &s) { s.reread_port_b = true; },
     FaultCode::port_b_reads},
    {"switch-off clears bit 0 only",
     [](Script &s) {
	     s.port_b = 0x03;
	     s.off_mask = 0xfe;
     },
     FaultCode::port_b_value},
    {"start-up sets counter 0's mode", [](Script &s) { s.startup_control = 0x34; },
     FaultCode::startup},
    {"a 16-bit read of counter 0", [](Script &s) { s.startup_size = 2; }, FaultCode::access_size},
    {"a port it has no business with", [](Script &s) { s.foreign = 0x70; },
     FaultCode::foreign_port},
    {"the wait reads counter 2", [](Script &s) { s.wait_port = 0x42; }, FaultCode::wait_ports},
    {"a wait of 2000 ms", [](Script &s) { s.wait_ms = 2000; }, FaultCode::wait},
    {"a wait 1.5 ms too long", [](Script &s) { s.wait_ms = 4001.5; }, FaultCode::wait},
    {"a wait of 2000 ms in mode 3",
     [](Script &s) {
	     s.mode3 = true;
	     s.wait_ms = 2000;
     },
     FaultCode::wait},
    {"LF without CR", [](Script &s) { s.cr = false; }, FaultCode::line_end},
    {"a line not the status read", [](Script &s) { s.status2_shown = 0x36; }, FaultCode::digits},
    {"console lines only at exit", [](Script &s) { s.output_late = true; }, FaultCode::line_timing},
    {"file lines while the tone sounds",
     [](Script &s) {
	     s.console = false;
	     s.output_early = true;
     },
     FaultCode::line_timing},
    {"standard output asked about during the report", [](Script &s) { s.devinfo_late = true; },
     FaultCode::dos_during_tone},
    {"exit status 1", [](Script &s) { s.exit_code = 1; }, FaultCode::exit_status},
    {"ends by staying resident", [](Script &s) { s.resident = true; }, FaultCode::stayed_resident},
    {"a DOS call the stand-in does not answer", [](Script &s) { s.unsupported = 0x4800; },
     FaultCode::dos_call},
    {"a tone 2 Hz high", [](Script &s) { s.tone_hz = 852.5; }, FaultCode::tone_frequency},
    {"vector 60h left pointing into the program", [](Script &s) { s.vectors_left = {0x60}; },
     FaultCode::vectors_left},
    {"interrupts masked during the wait", [](Script &s) { s.irq0_masked_in_wait = true; },
     FaultCode::irq0_not_served},
    {"interrupts masked during the wait, counter 0 fast",
     [](Script &s) {
	     s.irq0_masked_in_wait = true;
	     s.counter0_count = 1193;
     },
     FaultCode::irq0_not_served},

    /* the 8254's latches: each read out, none left for the next program */
    {"counter 0's status latched before the wait's polls", [](Script &s) { s.wait_start = {0xe2}; },
     FaultCode::latch_unread},
    {"counter 0's status latched after the wait's last poll",
     [](Script &s) { s.wait_end = {0xe2}; }, FaultCode::latch_unread},
    {"counter 0's count latched after the wait's last poll", [](Script &s) { s.wait_end = {0x00}; },
     FaultCode::latch_unread},
    {"counter 0's count latched, one byte read",
     [](Script &s) {
	     s.wait_end = {0x00, -1};
     },
     FaultCode::latch_unread},
    {"a read-back of counter 0's count and status, two of its bytes read",
     [](Script &s) {
	     s.wait_end = {0xc2, -1, -1};
     },
     FaultCode::latch_unread},
    {"a read-back of counter 0's count and status, read whole",
     [](Script &s) {
	     s.wait_end = {0xc2, -1, -1, -1};
     },
     std::nullopt},
    {"counter 0's status latched, then its count, all three bytes read",
     [](Script &s) {
	     s.wait_end = {0xe2, 0x00, -1, -1, -1};
     },
     std::nullopt},
    {"a read-back of counter 0's count alone, read whole",
     [](Script &s) {
	     s.wait_end = {0xd2, -1, -1};
     },
     std::nullopt},
    {"counter 0's status latched twice, read once",
     [](Script &s) {
	     s.wait_end = {0xe2, 0xe2, -1};
     },
     FaultCode::latch_unread},
    {"counter 0's count latched twice, then read",
     [](Script &s) {
	     s.wait_end = {0x00, 0x00, -1, -1};
     },
     FaultCode::latch_unread},

    {"counter 0 left at 1193 in mode 2", [](Script &s) { s.counter0_count = 1193; }, std::nullopt},
    {"counter 0 left at 1704 in mode 3",
     [](Script &s) {
	     s.counter0_count = 1704;
	     s.mode3 = true;
     },
     std::nullopt},
    {"counter 0 left at 3000 in mode 2", [](Script &s) { s.counter0_count = 3000; }, std::nullopt},
    {"counter 0 left at 60000 in mode 3",
     [](Script &s) {
	     s.counter0_count = 60000;
	     s.mode3 = true;
     },
     std::nullopt},
    {"counter 0 left at 65000 in mode 2", [](Script &s) { s.counter0_count = 65000; },
     std::nullopt},
    {"counter 0 at 60000 in mode 3, reloads taken as 65536",
     [](Script &s) {
	     s.counter0_count = 60000;
	     s.mode3 = true;
	     s.reload_as_65536 = true;
     },
     FaultCode::wait},
    {"counter 0 at 65000, reloads taken as 65536",
     [](Script &s) {
	     s.counter0_count = 65000;
	     s.reload_as_65536 = true;
     },
     FaultCode::wait},
    {"counter 0 fast, a wait on another clock, polls 5 ms apart",
     [](Script &s) {
	     s.counter0_count = 1193;
	     s.wait_by_clock = true;
	     s.poll_us = 5000;
     },
     std::nullopt},
    {"counter 0 at 1193, reloads taken as 65536",
     [](Script &s) {
	     s.counter0_count = 1193;
	     s.reload_as_65536 = true;
     },
     FaultCode::wait},
    {"counter 0 at 1704 in mode 3, reloads taken as 65536",
     [](Script &s) {
	     s.counter0_count = 1704;
	     s.mode3 = true;
	     s.reload_as_65536 = true;
     },
     FaultCode::wait},
    {"counter 0 fast, a wait 1.5 ms long by another clock",
     [](Script &s) {
	     s.counter0_count = 1704;
	     s.mode3 = true;
	     s.wait_by_clock = true;
	     s.wait_ms = 4001.5;
     },
     FaultCode::wait},
    /* IRQ 0's edges tell the reloads between polls however far apart */
    {"counter 0 as the BIOS left it, a wait on another clock, polls 50 ms apart",
     [](Script &s) {
	     s.wait_by_clock = true;
	     s.poll_us = 50000;
     },
     std::nullopt},
    /* polls 100 µs apart: the made-up wait ends up to 0.1 ms past its aim */
    {"a wait 0.15 ms early", [](Script &s) { s.wait_ms = 3999.85 - 0.1; }, FaultCode::wait},
    {"a wait 0.9 ms late", [](Script &s) { s.wait_ms = 4000.9; }, std::nullopt},
    /* QEMU may tell of IRQ 0's edge some polls after its count shows the
     * reload: the switch-off's time is not held back to the edges */
    {"IRQ 0's edges told 0.6 ms late, counter 0 fast in mode 3",
     [](Script &s) {
	     s.counter0_count = 1704;
	     s.mode3 = true;
	     s.edge_lag_us = 600;
     },
     std::nullopt},
    {"IRQ 0's edges told 0.3 ms late, the BIOS's counter 0", [](Script &s) { s.edge_lag_us = 300; },
     std::nullopt},
    /* and a moment before it */
    {"IRQ 0's edges told 0.02 ms early, the BIOS's counter 0",
     [](Script &s) { s.edge_lag_us = -20; }, std::nullopt},
    {"IRQ 0's edges told 0.02 ms early, counter 0 fast in mode 3",
     [](Script &s) {
	     s.counter0_count = 1704;
	     s.mode3 = true;
	     s.edge_lag_us = -20;
     },
     std::nullopt},
    {"counter 0 fast, late by less than the handler's time at each interrupt",
     [](Script &s) {
	     s.counter0_count = 1193;
	     s.handler_us = 50;
	     s.wait_ms = 4000 + 4000 * 0.050 * 0.9;
     },
     std::nullopt},
    /* the handler's time is measured to a clock: 4000 interrupts may add 3 ms */
    {"counter 0 fast, late by the handler's time at each interrupt and 10 ms more",
     [](Script &s) {
	     s.counter0_count = 1193;
	     s.handler_us = 50;
	     s.wait_ms = 4000 + 4240 * 0.050 + 10;
     },
     FaultCode::wait},
    {"counter 0 fast in mode 3, early however long the handler",
     [](Script &s) {
	     s.counter0_count = 1704;
	     s.mode3 = true;
	     s.handler_us = 50;
	     s.wait_ms = 3999.8;
     },
     FaultCode::wait},
    {"the BIOS's counter 0 with a slow handler, 1.5 ms late",
     [](Script &s) {
	     s.handler_us = 200;
	     s.wait_ms = 4001.5;
     },
     FaultCode::wait},

    /* the PC's own INT 15h wait ends up to one of the RTC's periods late */
    {"a wait by the BIOS's INT 15h, 1.9 ms late",
     [](Script &s) {
	     s.bios_waits = 1;
	     s.wait_ms = 4001.9;
     },
     std::nullopt},
    {"a wait by the BIOS's INT 15h, 2.1 ms late",
     [](Script &s) {
	     s.bios_waits = 1;
	     s.wait_ms = 4002.1;
     },
     FaultCode::wait},
    {"a wait by the BIOS's INT 15h, early",
     [](Script &s) {
	     s.bios_waits = 1;
	     s.wait_ms = 3999.5;
     },
     FaultCode::wait},
    /* one period in all, however many parts */
    {"a wait by the BIOS's INT 15h in four parts, 2.1 ms late",
     [](Script &s) {
	     s.bios_waits = 4;
	     s.wait_ms = 4002.1;
     },
     FaultCode::wait},
    {"port B already on, switched off with AND 0xFC", [](Script &s) { s.portb_on = true; },
     std::nullopt},
    {"port B already on, the switch-off clears bit 0 only",
     [](Script &s) {
	     s.portb_on = true;
	     s.off_mask = 0xfe;
     },
     FaultCode::port_b_value},
    {"port B already on, the switch-off clears bit 1 only",
     [](Script &s) {
	     s.portb_on = true;
	     s.off_mask = 0xfd;
     },
     FaultCode::port_b_value},
    {"port B already on, written back as read",
     [](Script &s) {
	     s.portb_on = true;
	     s.off_mask = 0xff;
     },
     FaultCode::port_b_value},

    {"short writes, none tried again, exit status 1",
     [](Script &s) {
	     s.short_writes = true;
	     s.exit_code = 1;
     },
     std::nullopt},
    {"short writes into a file",
     [](Script &s) {
	     s.short_writes = true;
	     s.console = false;
	     s.exit_code = 1;
     },
     std::nullopt},
    {"short writes not told by the exit status", [](Script &s) { s.short_writes = true; },
     FaultCode::exit_status},
    {"short writes, each lost byte tried once more",
     [](Script &s) {
	     s.short_writes = true;
	     s.exit_code = 1;
	     s.retries = 1;
     },
     FaultCode::output},
    {"short writes, each lost byte tried again and again",
     [](Script &s) {
	     s.short_writes = true;
	     s.exit_code = 1;
	     s.retries = 100;
     },
     FaultCode::output},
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

	if (!GetParam().fault)
		EXPECT_TRUE(r.ok()) << codes(r);
	else
		EXPECT_TRUE(r.has(*GetParam().fault)) << codes(r);
}

INSTANTIATE_TEST_SUITE_P(Runs, JudgeQemu, testing::ValuesIn(rows),
			 [](const testing::TestParamInfo<Row> &i) {
				 return test_name(i.param.what);
			 });

/* The bare trace, as a simulated PC gives it (its times already the
 * guest's), is judged as QEMU's run is, whose times the judge rebuilds
 * from counter 0: less what only QEMU has, its status and console, and
 * the sound. Over the whole table, in one test. */
TEST(JudgeTrace, EveryRowJudgedAsOnQemu)
{
	for (const Row &row : rows) {
		Script s;
		row.change(s);
		Made m = make(s);
		verify::CaseResult qemu = verify::judge_qemu(m.c, m.run, m.sound);
		verify::CaseResult bare = verify::judge_trace(m.c, m.run.trace);

		for (FaultCode only_qemu :
		     {FaultCode::tone, FaultCode::tone_frequency, FaultCode::tone_length})
			qemu.faults.erase(std::remove_if(qemu.faults.begin(), qemu.faults.end(),
							 [&](const verify::Fault &f) {
								 return f.code == only_qemu;
							 }),
					  qemu.faults.end());
		EXPECT_EQ(codes(bare, false), codes(qemu, false)) << row.what << "\n"
								  << codes(bare);
		EXPECT_TRUE(bare.ran) << row.what;
		EXPECT_EQ(bare.figure(verify::Fig::tone_hz), nullptr) << row.what;
		EXPECT_EQ(bare.lines, qemu.lines) << row.what;
		/* the clock rebuilt from counter 0 agrees with the trace's within the few µs
		 * from the switch-off to the next reading of counter 0 */
		const verify::Figure *a = bare.figure(verify::Fig::wait_ms),
				     *b = qemu.figure(verify::Fig::wait_ms);
		if (a && b) {
			EXPECT_NEAR(a->value, b->value, 0.005) << row.what;
		}
	}
}

/* The wait's figures about IRQ 0 come together wherever one is given, so
 * that the report tells them whole: with counter 0 fast and no handler's
 * time seen (a wait with interrupts masked shows none) as with one. */
TEST(JudgeQemu, TheHandlersFiguresComeTogether)
{
	for (int64_t handler_us : {0, 50}) {
		Script s;
		s.counter0_count = 1193;
		s.handler_us = handler_us;
		s.wait_ms = 4000 + 4000 * handler_us / 1000.0 * 0.5;
		verify::Record record;
		record.cases.push_back(judge(s));
		const verify::CaseResult &r = record.cases.back();

		ASSERT_NE(r.figure(verify::Fig::irq0_handler_ms), nullptr) << handler_us;
		EXPECT_NE(r.figure(verify::Fig::irq0_in_wait), nullptr) << handler_us;
		ASSERT_NE(r.figure(verify::Fig::wait_late_bound_ms), nullptr) << handler_us;
		EXPECT_NEAR(r.figure(verify::Fig::wait_late_bound_ms)->value,
			    1 + 4000 * handler_us / 1000.0, 4000 * 0.002)
		    << handler_us;
		EXPECT_NE(verify::report_text(record).find("the wait may be late by"),
			  std::string::npos)
		    << handler_us;
	}
}

/* Once the port sequence breaks, each case still judges what it can: the
 * output by its form, the exit status, the speaker's time and the DOS
 * calls while it sounded; each fault once. */
struct AfterLost {
	const char *what;
	std::function<void(Script &)> change;
	std::vector<FaultCode> faults;
};

const AfterLost after_lost[] = {
    {"no tone set up, exit status 3",
     [](Script &s) {
	     s.tone_setup = false;
	     s.exit_code = 3;
     },
     {FaultCode::sequence, FaultCode::exit_status}},
    {"no tone set up, LF without CR",
     [](Script &s) {
	     s.tone_setup = false;
	     s.cr = false;
     },
     {FaultCode::sequence, FaultCode::output}},
    {"no tone set up, into a file while the tone sounds",
     [](Script &s) {
	     s.tone_setup = false;
	     s.console = false;
	     s.output_early = true;
     },
     {FaultCode::sequence, FaultCode::line_timing}},
    {"no tone set up, standard output asked about during the report",
     [](Script &s) {
	     s.tone_setup = false;
	     s.devinfo_late = true;
     },
     {FaultCode::sequence, FaultCode::dos_during_tone}},
    {"no tone set up, the tone 2 Hz high",
     [](Script &s) {
	     s.tone_setup = false;
	     s.tone_hz = 852.5;
     },
     {FaultCode::sequence, FaultCode::tone_frequency}},
};

TEST(JudgeQemu, AfterASequenceFaultTheRestIsStillJudged)
{
	for (const AfterLost &row : after_lost) {
		Script s;
		row.change(s);
		verify::CaseResult r = judge(s);

		for (FaultCode code : row.faults)
			EXPECT_TRUE(r.has(code)) << row.what << ": no " << code << "\n" << codes(r);
		EXPECT_NE(r.figure(verify::Fig::speaker_on_ms), nullptr) << row.what;
		for (size_t i = 0; i < r.faults.size(); i++)
			for (size_t j = 0; j < i; j++)
				EXPECT_FALSE(r.faults[i].code == r.faults[j].code &&
					     r.faults[i].text == r.faults[j].text)
				    << row.what << ": listed twice\n"
				    << codes(r);
	}
}

/* A program with nothing of the run but "hello" and exit status 3. */
TEST(JudgeQemu, AProgramThatOnlyPrintsHelloIsToldEveryFault)
{
	Made m = make(Script{});
	emu::ProgramTrace &tr = m.run.trace;
	tr.ports.clear();
	tr.dos.clear();
	tr.dos.push_back({10, 20, 0x40, 0, 1, "hello\r\n", 0, tr.start, tr.start});
	tr.dos.push_back({30, 40, 0x4c, 3, 0, "", 0, tr.start, tr.start});
	tr.code = 3;
	m.run.console = "hello\r\n";
	m.run.qemu_status = 7;
	m.sound.tones.clear();
	verify::CaseResult r = verify::judge_qemu(m.c, m.run, m.sound);

	for (FaultCode code : {FaultCode::sequence, FaultCode::port_b_reads, FaultCode::output,
			       FaultCode::exit_status, FaultCode::tone})
		EXPECT_TRUE(r.has(code)) << "no " << code << "\n" << codes(r);
	EXPECT_FALSE(r.has(FaultCode::run)) << codes(r);
}

/* The wait's figures where its polls do not latch counter 0, or where it
 * reads no counter 0 at all (it waits on the BIOS tick, or a loop): its
 * length by IRQ 0's reloads, within a period, and every count it read. */
TEST(JudgeQemu, FiguresOfAWaitThatLatchesNoCount)
{
	Script tick;
	tick.console = false;
	tick.wait_reads_counter0 = false;
	verify::CaseResult r = judge(tick);
	ASSERT_NE(r.figure(verify::Fig::wait_ms), nullptr) << codes(r);
	EXPECT_NEAR(r.figure(verify::Fig::wait_ms)->value, 4000, 55) << codes(r);
	ASSERT_NE(r.figure(verify::Fig::speaker_on_ms), nullptr);
	EXPECT_NEAR(r.figure(verify::Fig::speaker_on_ms)->value, 4000, 55);

	tick.counter0_count = 1193; /* a period of 1 ms */
	r = judge(tick);
	EXPECT_NEAR(r.figure(verify::Fig::wait_ms)->value, 4000, 1.1) << codes(r);

	Script unlatched;
	unlatched.wait_by_clock = true;
	unlatched.polls_latch = false;
	unlatched.poll_us = 1000;
	r = judge(unlatched);
	ASSERT_NE(r.figure(verify::Fig::counter0_reads), nullptr);
	/* a poll each 1004 µs: 1000, and the two reads */
	EXPECT_NEAR(r.figure(verify::Fig::counter0_reads)->value, 4000 / 1.004, 2) << codes(r);
}

/* A program that sets counter 0 itself (a fault of its own) is still
 * timed right: the guest's clock follows the count it wrote. */
TEST(JudgeQemu, ACounter0SetByTheProgramIsFollowed)
{
	Script s;
	s.counter0_count = 1193;
	s.sets_counter0 = true;
	verify::CaseResult r = judge(s);

	EXPECT_TRUE(r.has(FaultCode::wait_ports)) << codes(r);
	EXPECT_FALSE(r.has(FaultCode::wait)) << codes(r);
	ASSERT_NE(r.figure(verify::Fig::wait_ms), nullptr) << codes(r);
	EXPECT_NEAR(r.figure(verify::Fig::wait_ms)->value, 4000, 1) << codes(r);
	ASSERT_NE(r.figure(verify::Fig::counter0_period_ms), nullptr);
	EXPECT_NEAR(r.figure(verify::Fig::counter0_period_ms)->value, 54.9, 0.1);
}

/* A latch left unread is told where it lies: a status the wait read in
 * place of its count, or one left for the next program. */
TEST(JudgeQemu, ALatchLeftUnreadIsToldWhereItLies)
{
	const struct {
		std::vector<int> start, end;
		const char *says;
	} where[] = {
	    {{0xe2}, {}, "in the wait, a read of counter 0"},
	    {{}, {0xe2}, "left counter 0's status latched"},
	    {{}, {0xc2, -1, -1}, "left counter 0's count latched"},
	    {{0xe2, 0xe2, -1}, {}, "latched counter 0's status while the one it latched before"},
	    {{0x00}, {}, "latched counter 0's count while the one it latched before"},
	};
	for (const auto &row : where) {
		Script s;
		s.wait_start = row.start;
		s.wait_end = row.end;
		verify::CaseResult r = judge(s);
		int latch_faults = 0;
		for (const verify::Fault &f : r.faults)
			if (f.code == FaultCode::latch_unread) {
				latch_faults++;
				EXPECT_NE(f.text.find(row.says), std::string::npos) << f.text;
			}
		EXPECT_EQ(latch_faults, 1) << row.says << "\n" << codes(r);
	}
}

TEST(JudgeTrace, CtrlCRunTellsAChangedHandlerState)
{
	for (bool changed : {false, true}) {
		Made m = make(Script{});
		m.run.trace.end = emu::End::ctrl_c;
		m.run.trace.int23_changed_state = changed;
		verify::CaseResult r = verify::judge_trace(m.c, m.run.trace);

		EXPECT_TRUE(r.has(verify::FaultCode::exit_status)) << codes(r);
		EXPECT_EQ(r.has(verify::FaultCode::int23_state), changed) << codes(r);
	}
}

/* The record's timeline of a sound run: every access but the wait's polls,
 * each DOS call, and the phases' marks, in time order. */
TEST(Timeline, ShowsASoundRunInOrder)
{
	Script s;
	Made m = make(s);
	verify::CaseResult r = verify::judge_trace(m.c, m.run.trace);
	ASSERT_TRUE(r.ok()) << codes(r);
	const size_t sizes[3] = {expected_line(0, 0x34).size(), expected_line(1, 0x06).size(),
				 expected_line(2, 0xb6).size()};
	const std::vector<std::string> want = {
	    "start",
	    "INT 21h AH=44h AL=00h: device control, handle 1",
	    "read-back: status of counter 0",
	    "counter 0: status 0x34",
	    "INT 21h AH=35h: get vector 23h",
	    "INT 21h AH=25h: set vector 23h",
	    "counter 2: low then high byte, mode 3",
	    "counter 2: count low byte 0x7B",
	    "counter 2: count high byte 0x05",
	    "port B read 0x30: gate off, speaker off",
	    "port B: gate on, speaker on",
	    "tone on",
	    "read-back: status of counter 0",
	    "counter 0: status 0x34",
	    "INT 21h AH=40h: " + std::to_string(sizes[0]) + " bytes",
	    "read-back: status of counter 1",
	    "counter 1: status 0x06",
	    "INT 21h AH=40h: " + std::to_string(sizes[1]) + " bytes",
	    "read-back: status of counter 2",
	    "counter 2: status 0xB6",
	    "INT 21h AH=40h: " + std::to_string(sizes[2]) + " bytes",
	    "report end",
	    "port B: gate off, speaker off",
	    "tone off",
	    "INT 21h AH=4Ch: exit with status 0",
	    "exit",
	};
	std::vector<std::string> got;
	for (const verify::Event &e : r.events)
		got.push_back(e.meaning);
	EXPECT_EQ(got, want);
	for (size_t i = 1; i < r.events.size(); i++)
		EXPECT_LE(r.events[i - 1].us, r.events[i].us) << r.events[i].meaning;

	std::string lines;
	for (const verify::Event &e : r.events)
		if (e.kind == verify::EventKind::dos)
			lines += e.bytes;
	EXPECT_EQ(lines, m.run.console);

	const verify::Marks &k = r.marks;
	EXPECT_EQ(k.start_us, 0);
	EXPECT_LT(k.tone_on_us, k.report_end_us);
	EXPECT_NEAR(k.tone_off_us - k.report_end_us, 4000000, 1000);
	EXPECT_LT(k.tone_off_us, k.exit_us);
}

TEST(Timeline, SummarisesTheWaitsPolls)
{
	Script s;
	Made m = make(s);
	verify::CaseResult r = verify::judge_trace(m.c, m.run.trace);
	int64_t reads = 0, first = -1, last = -1;

	/* the reads of counter 0 after the three status reads, up to the switch-off */
	int status_reads = 0;
	for (const emu::PortAccess &a : m.run.trace.ports) {
		if (a.write || a.port < 0x40 || a.port > 0x42)
			continue;
		if (++status_reads <= 4) /* start-up's and the report's three */
			continue;
		reads++;
		last = a.us;
		if (first < 0)
			first = a.us;
	}
	const verify::Polls &p = r.polls;
	EXPECT_EQ(p.count, reads);
	EXPECT_EQ(p.first_us, first);
	EXPECT_EQ(p.last_us, last);
	/* a latch, its two reads, then the next poll: the gap is between polls */
	EXPECT_EQ(p.longest_gap_us, s.poll_us + 4);
	EXPECT_GE(p.buckets.size(), 190u);
	EXPECT_LE(p.buckets.size(), 201u);
	EXPECT_GE(p.bucket_us * (int64_t)p.buckets.size(), p.last_us - p.first_us + 1);
	int64_t sum = 0;
	for (int64_t b : p.buckets) {
		EXPECT_GT(b, 0);
		sum += b;
	}
	EXPECT_EQ(sum, p.count);
}

TEST(Timeline, ATraceWithoutPortsHasNoMarksButTheStart)
{
	emu::ProgramTrace tr;
	tr.end = emu::End::none;
	verify::CaseResult r = verify::judge_trace(emu::QemuCase{}, tr);

	EXPECT_TRUE(r.has(verify::FaultCode::run));
	EXPECT_EQ(r.polls.count, 0);
	EXPECT_EQ(r.marks.tone_on_us, -1);
	EXPECT_EQ(r.marks.report_end_us, -1);
	EXPECT_EQ(r.marks.tone_off_us, -1);
	EXPECT_EQ(r.marks.exit_us, -1);
	ASSERT_EQ(r.events.size(), 1u);
	EXPECT_EQ(r.events[0].meaning, "start");
}

/* What a port access means, as the 8254 and port B take it. */
struct Meaning {
	const char *what;
	std::vector<emu::PortAccess> accesses; /* the last one's meaning is told */
	const char *meaning;
};

emu::PortAccess w(uint16_t port, uint8_t value)
{
	return {0, port, value, true, 1, {}};
}
emu::PortAccess rd(uint16_t port, uint8_t value)
{
	return {0, port, value, false, 1, {}};
}

const Meaning meanings[] = {
    {"counter 0 word access mode 2", {w(0x43, 0x34)}, "counter 0: low then high byte, mode 2"},
    {"counter 2 word access mode 3", {w(0x43, 0xb6)}, "counter 2: low then high byte, mode 3"},
    {"mode bits 111 are mode 3", {w(0x43, 0xbe)}, "counter 2: low then high byte, mode 3"},
    {"low byte only mode 0 BCD", {w(0x43, 0x91)}, "counter 2: low byte only, mode 0, BCD"},
    {"counter-latch command", {w(0x43, 0x00)}, "counter 0: latch count"},
    {"read-back of a status", {w(0x43, 0xe2)}, "read-back: status of counter 0"},
    {"read-back of a count", {w(0x43, 0xd2)}, "read-back: count of counter 0"},
    {"read-back of all three", {w(0x43, 0xce)}, "read-back: count and status of counters 0, 1, 2"},
    {"count high byte after the low",
     {w(0x43, 0xb6), w(0x42, 0x7b), w(0x42, 0x05)},
     "counter 2: count high byte 0x05"},
    {"high byte only", {w(0x43, 0xa0), w(0x42, 0x05)}, "counter 2: count high byte 0x05"},
    {"a latched count's low byte",
     {w(0x43, 0x00), rd(0x40, 0x12)},
     "counter 0: latched count low byte 0x12"},
    {"a latched count's high byte",
     {w(0x43, 0x00), rd(0x40, 0x12), rd(0x40, 0x34)},
     "counter 0: latched count high byte 0x34"},
    {"a read past the latch",
     {w(0x43, 0x00), rd(0x40, 0x12), rd(0x40, 0x34), rd(0x40, 0x56)},
     "counter 0: count low byte 0x56"},
    {"a status byte", {w(0x43, 0xe2), rd(0x40, 0x34)}, "counter 0: status 0x34"},
    {"status first, then the count",
     {w(0x43, 0xc2), rd(0x40, 0x34), rd(0x40, 0x12)},
     "counter 0: latched count low byte 0x12"},
    {"port B written gate on speaker off", {w(0x61, 0x31)}, "port B: gate on, speaker off"},
    {"port B read", {rd(0x61, 0x33)}, "port B read 0x33: gate on, speaker on"},
    {"another port", {w(0x80, 0xc0)}, "write to port 0x80, not the timer's or port B"},
};

void PrintTo(const Meaning &m, std::ostream *o)
{
	*o << m.what;
}

class PortMeaning : public testing::TestWithParam<Meaning>
{
};

TEST_P(PortMeaning, IsToldInWords)
{
	emu::ProgramTrace tr;
	tr.ports = GetParam().accesses;
	tr.end = emu::End::exit;
	verify::CaseResult r = verify::judge_trace(emu::QemuCase{}, tr);
	std::vector<std::string> ports;
	for (const verify::Event &e : r.events)
		if (e.kind == verify::EventKind::port)
			ports.push_back(e.meaning);

	ASSERT_EQ(ports.size(), GetParam().accesses.size());
	EXPECT_EQ(ports.back(), GetParam().meaning);
}

INSTANTIATE_TEST_SUITE_P(Accesses, PortMeaning, testing::ValuesIn(meanings),
			 [](const testing::TestParamInfo<Meaning> &i) {
				 return test_name(i.param.what);
			 });

TEST(JudgeDosbox, WantsThreeWellFormedLinesAndStatusZero)
{
	emu::DosboxRun run;
	run.ran = true;
	run.exit_status = 0;
	run.seconds = 4.5;
	run.output = expected_line(0, 0xb6) + expected_line(1, 0x94) + expected_line(2, 0x36);
	verify::CaseResult sound = verify::judge_dosbox(run);
	EXPECT_TRUE(sound.ok());
	/* no trace of its own: nothing on the timeline, no phase marked */
	EXPECT_TRUE(sound.events.empty());
	EXPECT_EQ(sound.polls.count, 0);
	EXPECT_EQ(sound.marks.start_us, -1);
	EXPECT_EQ(sound.marks.exit_us, -1);

	emu::DosboxRun mode2 = run;
	mode2.output = expected_line(0, 0xb6) + expected_line(1, 0x94) + expected_line(2, 0x34);
	EXPECT_TRUE(verify::judge_dosbox(mode2).has(verify::FaultCode::counter2_status));

	emu::DosboxRun zeros = run;
	zeros.output = expected_line(0, 0xb6) + expected_line(1, 0x94) +
		       std::string(expected_line(2, 0x36)).insert(26, "00");
	EXPECT_TRUE(verify::judge_dosbox(zeros).has(verify::FaultCode::output));

	emu::DosboxRun quick = run;
	quick.seconds = 2.5;
	EXPECT_TRUE(verify::judge_dosbox(quick).has(verify::FaultCode::wait));

	emu::DosboxRun status = run;
	status.exit_status = 1;
	EXPECT_TRUE(verify::judge_dosbox(status).has(verify::FaultCode::exit_status));

	emu::DosboxRun resident = run;
	resident.resident = true;
	resident.kept_bytes = 4368;
	verify::CaseResult r = verify::judge_dosbox(resident);
	EXPECT_TRUE(r.has(verify::FaultCode::stayed_resident));
	EXPECT_FALSE(r.has(verify::FaultCode::exit_status));
}

/* A DOSBox run the harness stopped is the program's doing: writing past
 * the bound is its own fault; a hang one of timing, which a host that
 * stalled DOSBox can cause, so that the run is tried again there. */
TEST(JudgeDosbox, AStoppedRunIsTheProgramsFault)
{
	emu::DosboxRun writes;
	writes.writes_without_end = true;
	writes.output = std::string(65536, 'x');
	verify::CaseResult w = verify::judge_dosbox(writes);
	EXPECT_TRUE(w.ran);
	ASSERT_EQ(w.faults.size(), 1u);
	EXPECT_EQ(w.faults[0].code, verify::FaultCode::writes_without_end);
	EXPECT_EQ(w.output.size(), 65536u);
	EXPECT_EQ(verify::attempt_verdict(w, false), verify::Verdict::fails);

	emu::DosboxRun hang;
	hang.hung = true;
	hang.error = "the program did not exit within 8.5 s of its start (DOSBox was stopped then)";
	verify::CaseResult h = verify::judge_dosbox(hang);
	EXPECT_TRUE(h.ran);
	ASSERT_EQ(h.faults.size(), 1u);
	EXPECT_EQ(h.faults[0].code, verify::FaultCode::run_length);
	EXPECT_EQ(h.faults[0].text, hang.error);
	EXPECT_TRUE(verify::only_timing_faults(h));
}

/* A QEMU run the harness stopped at its trace's limit is the program's
 * own fault, told once, with the limit; not a hang and not the emulator. */
TEST(JudgeQemu, ARunStoppedAtTheTracesLimitAccessesPortsWithoutEnd)
{
	emu::QemuRun run;
	run.ran = true;
	run.trace_cut = true;
	run.trace.started = true;
	run.trace.end = emu::End::accesses_without_end;
	run.trace.ports.assign(1000, emu::PortAccess{0, 0x40, 0x12, false, 1, {}});
	verify::CaseResult r = verify::judge_qemu(emu::QemuCase{}, run, emu::Sound{});

	EXPECT_TRUE(r.ran);
	ASSERT_EQ(r.faults.size(), 1u);
	EXPECT_EQ(r.faults[0].code, FaultCode::accesses_without_end);
	EXPECT_NE(r.faults[0].text.find(std::to_string(emu::trace_limit_bytes() >> 20) + " MB"),
		  std::string::npos)
	    << r.faults[0].text;
	EXPECT_FALSE(verify::only_timing_faults(r));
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
