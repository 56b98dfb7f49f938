/*
 * The run's port sequence, phase by phase: start-up, tone on, tone off and
 * exit, and what holds over the whole run (which ports, how wide, port B's
 * count).
 */
#include <map>

#include "hw/pit.h"
#include "judge_run.h"
#include "tone.h"
#include "words.h"

namespace verify {

namespace {

// Checks the recorded port accesses and DOS calls of one run against the order the tone program
// must keep, and adds a fault to the Run for what differs. The phases share that Run:
// judge_startup finds where the tone begins and sets next, and judge_tone_on takes accesses from
// there through expect and keeps the byte read from port B. judge_tone_off reads that byte and
// needs off and off_at set beforehand. Once expect misses, lost stays set and later expectations
// give null without another fault; judge_after_lost then picks out the speaker's switch-on and
// switch-off by value alone.
const uint8_t counter2_control = PM_SEL_COUNTER(2) | PM_ACCESS_WORD | PM_MODE3; /* 0xB6 */
const uint8_t speaker_bits = PORTB_GATE2 | PORTB_SPEAKER;

// Any mode or access width counts, so a wrong word such as 0xB4 (mode 2) is still seen as
// programming the counter. A latch command is left out because it sets nothing.
bool is_control_of_counter2(const emu::PortAccess &a)
{
	return a.write && a.port == PORT_PIT_MODE &&
	       (a.value & PM_SEL_READBACK) == PM_SEL_COUNTER(2) &&
	       (a.value & PM_ACCESS_MASK) != PM_ACCESS_LATCH;
}

} // namespace

std::string describe(const emu::PortAccess &a)
{
	return a.write ? "a write of " + hex(a.value) + " to port " + hex(a.port)
		       : "a read of port " + hex(a.port);
}

bool reads_counter0(const emu::PortAccess &a)
{
	if (!a.write)
		return a.port == PORT_PIT_COUNTER0;
	if (a.port != PORT_PIT_MODE)
		return false;
	// The low four bits of a latch command are ignored, as the 8254 ignores them: 0x00 and 0x0F
	// both pass.
	if ((a.value & (PM_SEL_READBACK | PM_ACCESS_MASK)) == (PM_SEL_COUNTER(0) | PM_ACCESS_LATCH))
		return true;
	const unsigned counters = PM_RB_COUNTER(0) | PM_RB_COUNTER(1) | PM_RB_COUNTER(2);
	// Counter 0 must be the only one selected: 0xC2 passes, while 0xC6 also latches counter 1 and
	// does not.
	return (a.value & PM_SEL_READBACK) == PM_SEL_READBACK &&
	       (a.value & counters) == PM_RB_COUNTER(0);
}

bool status_shows_tone_mode(unsigned status)
{
	// The top two bits, output level and null count, change as the counter runs and are masked
	// off: 0x36 and 0xB6 both pass.
	return (status & (PM_ACCESS_MASK | PM_MODE_MASK | PM_BCD)) == (PM_ACCESS_WORD | PM_MODE3);
}

const emu::PortAccess *Run::expect(uint16_t port, bool write, const std::string &what)
{
	if (lost)
		return nullptr;
	// next moves only on a match, so after a miss it still points at the access that did not fit.
	// The pointer returned leads into p and holds only while p is not resized.
	if (next < p.size() && p[next].port == port && p[next].write == write)
		return &p[next++];
	fault(FaultCode::sequence,
	      "expected " + what + ", but " +
		  (next < p.size() ? "the program made " + describe(p[next]) : "the trace ends"),
	      next < p.size() ? &p[next] : nullptr);
	lost = true;
	return nullptr;
}

void judge_ports(Run &run)
{
	std::map<uint16_t, int> foreign;
	int b_reads = 0;

	for (const emu::PortAccess &a : run.p) {
		if (a.port == PORT_PS2_CTRLB)
			b_reads += !a.write;
		else if (a.port < PORT_PIT_COUNTER0 || a.port > PORT_PIT_MODE)
			foreign[a.port]++;
	}
	for (const emu::PortAccess &a : run.p)
		if (a.size != 1) {
			/* a wider access reaches the next port too: not one byte to one port */
			run.fault(FaultCode::access_size,
				  "the program made a " + std::to_string(a.size * 8) + "-bit " +
				      (a.write ? "write to" : "read of") + " port " + hex(a.port) +
				      "; the timer and port B take a byte at a time",
				  &a);
			// One fault is enough: a wide access inside a poll loop would otherwise be told over
			// and over.
			break;
		}
	for (auto [port, n] : foreign)
		run.fault(FaultCode::foreign_port, "the program accessed port " +
						       hex(port, port > 0xff ? 4 : 2) + " (" +
						       emu::count_of((long long)n, "time") +
						       "), which it has no business with");
	if (b_reads != 1)
		run.fault(FaultCode::port_b_reads,
			  "port B (0x61) was read " + emu::count_of((long long)b_reads, "time") +
			      "; it must be read once, before the tone, and "
			      "both switches written from that one copy");
	for (const emu::DosCall &d : run.tr.dos)
		if (d.ah == 0x40 && d.bl != 1)
			run.fault(FaultCode::handle, "the program wrote to handle " +
							 std::to_string(d.bl) +
							 ", not to standard output");
}

/* Start-up: nothing but reads of counter 0, and no output. */
bool judge_startup(Run &run)
{
	const std::vector<emu::PortAccess> &p = run.p;
	size_t i = 0;

	while (i < p.size() && reads_counter0(p[i]))
		i++;
	// A wrong control word in the right place still counts as the tone's start, so the phases
	// after it can be judged; only the word itself is faulted.
	if (i < p.size() && is_control_of_counter2(p[i]) && p[i].value != counter2_control) {
		run.fault(FaultCode::control_word,
			  "counter 2 was programmed with control word " + hex(p[i].value) +
			      ", not 0xB6 (low byte then high byte, mode 3, binary)",
			  &p[i]);
		run.on_at = i;
	} else {
		// Otherwise the exact word is searched for further on. If it is found at i itself,
		// start-up was as it must be; if later, only the first access in between is named.
		size_t at = i;
		while (at < p.size() && !(p[at].write && p[at].port == PORT_PIT_MODE &&
					  p[at].value == counter2_control))
			at++;
		if (at == p.size()) {
			run.fault(FaultCode::sequence,
				  i < p.size()
				      ? "the first access after start-up is " + describe(p[i]) +
					    ", and control word 0xB6 never comes"
				      : "the program never programs counter 2 "
					"(control word 0xB6 to port 0x43)");
			return false;
		}
		if (at != i)
			run.fault(FaultCode::startup,
				  "before the tone the program made " + describe(p[i]) +
				      "; start-up may only read counter 0",
				  &p[i]);
		run.on_at = at;
	}
	// before is the index of the port access that the call precedes, so a call equal to on_at
	// still came ahead of the control word.
	for (const emu::DosCall &d : run.tr.dos)
		if (d.before <= run.on_at && d.ah == 0x40)
			run.fault(FaultCode::line_timing,
				  "the program wrote to standard output before the tone");
	run.next = run.on_at + 1;
	return true;
}

/* Tone on: count 1403 to counter 2, one read of port B, B | 0x03 back. */
bool judge_tone_on(Run &run)
{
	const emu::PortAccess *lo =
	    run.expect(PORT_PIT_COUNTER2, true, "the count's low byte to port 0x42");
	const emu::PortAccess *hi =
	    run.expect(PORT_PIT_COUNTER2, true, "the count's high byte to port 0x42");
	// 1403 is 0x057B, so the bytes must be 0x7B, then 0x05. After a miss either pointer may be
	// null, and the count is not judged.
	if (lo && hi && (lo->value != (tone_count & 0xff) || hi->value != tone_count >> 8)) {
		// The 8254 takes a count of 0 as 65536, about 18.2 Hz; the same substitution keeps the
		// division from being by zero.
		unsigned n = lo->value | hi->value << 8;
		run.fault(FaultCode::count,
			  "channel 2 was loaded with " + hex(lo->value) + ", " + hex(hi->value) +
			      ": count " + std::to_string(n) + " (" +
			      fixed((double)PIT_HZ / (n ? n : 65536), 2) + " Hz), not " +
			      std::to_string(tone_count) + " (" + hex(tone_count & 0xff) +
			      ", then " + hex(tone_count >> 8) + ", " + fixed(tone_hz, 2) + " Hz)",
			  lo);
	}
	const emu::PortAccess *rb = run.expect(PORT_PS2_CTRLB, false, "a read of port B (0x61)");
	run.on = run.expect(PORT_PS2_CTRLB, true, "the speaker switched on at port B (0x61)");
	// The 0 for a missed read is never compared: the miss set lost, so run.on is null too.
	run.port_b = rb ? rb->value : 0;
	// With 0x30 read, 0x33 must be written.
	uint8_t want = run.port_b | speaker_bits;
	if (run.on && run.on->value != want)
		run.fault(FaultCode::port_b_value,
			  "the speaker was switched on with " + hex(run.on->value) + ", not " +
			      hex(want) + " (the byte read, " + hex(run.port_b) + ", OR 0x03)",
			  run.on);
	return !run.lost;
}

/* Tone off: B & 0xFC from the one copy, the last access of the run. */
void judge_tone_off(Run &run)
{
	// Taken from the byte first read, not from the one written at switch-on: 0x31 read gives 0x30
	// here.
	const uint8_t b = run.port_b, want = b & (uint8_t)~speaker_bits;
	int b_writes = 0;

	if (run.off->value != want)
		run.fault(FaultCode::port_b_value,
			  "the speaker was switched off with " + hex(run.off->value) + ", not " +
			      hex(want) + " (the byte read, " + hex(b) + ", AND 0xFC)",
			  run.off);
	if (run.off_at + 1 < run.p.size())
		run.fault(FaultCode::after_off,
			  "after the speaker was switched off the program made " +
			      describe(run.p[run.off_at + 1]),
			  &run.p[run.off_at + 1]);
	// Counted over the whole run, so a write before the tone or after the switch-off shows up too.
	for (const emu::PortAccess &a : run.p)
		b_writes += a.write && a.port == PORT_PS2_CTRLB;
	if (b_writes != 2)
		run.fault(FaultCode::port_b_writes, "port B was written " +
							std::to_string(b_writes) +
							" times, not twice (on, then off)");
}

void judge_after_lost(Run &run)
{
	const std::vector<emu::PortAccess> &p = run.p;

	/* no status read to compare with: the lines by their form alone */
	if (run.want.empty() && !run.short_writes) {
		// A scratch result takes the line faults, which are then passed on through the Run by code
		// and text.
		CaseResult lines;
		judge_lines(run.r.output, lines);
		for (const Fault &f : lines.faults)
			run.fault(f.code, f.text);
	}
	/* the speaker's time: port B's first write that switches it on, and
	 * the next that switches it off */
	if (!run.on)
		for (size_t i = run.on_at == Run::npos ? 0 : run.on_at; i < p.size(); i++)
			if (p[i].write && p[i].port == PORT_PS2_CTRLB &&
			    (p[i].value & speaker_bits) == speaker_bits) {
				run.on = &p[i];
				// on_at moves from the control word, if one was found, to the switch-on itself, so
				// DOS calls made between the two are not taken as made during the tone.
				run.on_at = i;
				break;
			}
	// With off already set there is nothing to look for, and the DOS check below is not repeated.
	if (!run.on || run.off)
		return;
	// The pointer difference turns on back into its index, which requires on to point into p. Both
	// speaker bits must be clear to count as off: 0x32 does not.
	for (size_t i = (size_t)(run.on - p.data()) + 1; i < p.size(); i++)
		if (p[i].write && p[i].port == PORT_PS2_CTRLB && !(p[i].value & speaker_bits)) {
			run.off = &p[i];
			run.off_at = i;
			break;
		}
	if (!run.off)
		return;
	run.figure(Fig::speaker_on_ms, (run.off->us - run.on->us) / 1000.0);
	judge_dos_during_tone(run);
}

/* Exit: into a file the lines only now, then the exit status. */
void judge_exit(Run &run)
{
	// A console run is exempt, and without a known switch-off there is no moment to compare with.
	if (!run.c.console && run.off_at != Run::npos)
		for (const emu::DosCall &d : run.tr.dos)
			if (d.ah == 0x40 && d.before <= run.off_at) {
				run.fault(FaultCode::line_timing,
					  "into a file, output must wait until the "
					  "program exits, after the speaker is off; it "
					  "was written while the tone sounded");
				break;
			}
	if (!run.tr.vectors_changed.empty()) {
		std::string which;
		// substr(2) drops the 0x, so vectors 0x15 and 0x70 read as 15h, 70h.
		for (uint8_t v : run.tr.vectors_changed)
			which += (which.empty() ? "" : ", ") + hex(v).substr(2) + "h";
		run.fault(FaultCode::vectors_left,
			  "at its exit the program left interrupt vector" +
			      std::string(run.tr.vectors_changed.size() > 1 ? "s " : " ") + which +
			      " pointing elsewhere than at its start (DOS restores only "
			      "22h-24h): the next such interrupt after the exit jumps into "
			      "freed memory");
	}
	// A short write to standard output must be passed on as status 1; otherwise 0 is wanted,
	// whatever other faults were found.
	int want = run.short_writes ? 1 : 0;
	if (run.tr.code != want)
		run.fault(FaultCode::exit_status,
			  "the exit status was " + std::to_string(run.tr.code) + ", not " +
			      std::to_string(want) +
			      (run.short_writes ? " (standard output came up short)" : ""));
}

} // namespace verify
