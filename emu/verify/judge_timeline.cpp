/*
 * The run in order for the record: each port access and DOS call with
 * what it means, the wait's reads of counter 0 summarised, and when each
 * phase began.
 */
#include <algorithm>

#include "hw/pit.h"
#include "judge_run.h"
#include "pit_reads.h"
#include "words.h"

namespace verify {

namespace {

const int buckets_wanted = 200;
/* Port accesses and DOS calls listed at most, half from the start and half
 * up to the end; a program that does something a million times is told by
 * its first and last thousand. */
const size_t most_listed = 2000;

std::string counters_selected(unsigned v)
{
	std::string s;

	for (int n = 0; n < 3; n++)
		if (v & PM_RB_COUNTER(n))
			s += std::string(s.empty() ? "" : ", ") + (char)('0' + n);
	return s.empty() ? "no counter" : (s.size() > 1 ? "counters " : "counter ") + s;
}

/* What the 8254 makes of a byte written to its command port. */
std::string control_meaning(unsigned v)
{
	static const char *const access[] = {"latch count", "low byte only", "high byte only",
					     "low then high byte"};
	const unsigned sel = (v & PM_SEL_READBACK) >> 6;

	if (sel == 3) {
		const bool count = !(v & PM_RB_NO_COUNT), status = !(v & PM_RB_NO_STATUS);
		return std::string("read-back: ") +
		       (count && status ? "count and status"
			: count		? "count"
			: status	? "status"
					: "nothing") +
		       " of " + counters_selected(v);
	}
	const unsigned a = (v & PM_ACCESS_MASK) >> 4;
	std::string s = "counter " + std::to_string(sel) + ": " + access[a];
	if (a == 0)
		return s;
	s += ", mode " + std::to_string(pit_mode(v));
	return s + (v & PM_BCD ? ", BCD" : "");
}

std::string port_b_meaning(unsigned v)
{
	return std::string("gate ") + (v & PORTB_GATE2 ? "on" : "off") + ", speaker " +
	       (v & PORTB_SPEAKER ? "on" : "off");
}

/* What a byte to or from the timer's ports is, as the 8254 takes it. */
std::string pit_meaning(const PitAccess &t, const emu::PortAccess &a)
{
	const std::string head = "counter " + std::to_string(t.counter) + ": ";
	const char *which = t.high ? "high byte" : "low byte";

	switch (t.kind) {
	case PitAccess::control:
	case PitAccess::latch:
	case PitAccess::readback:
		return control_meaning(a.value);
	case PitAccess::write:
		return head + "count " + which + " " + hex(a.value);
	case PitAccess::status:
		return head + "status " + hex(a.value);
	case PitAccess::read:
		return head + (t.latched ? "latched count " : "count ") + which + " " +
		       hex(a.value);
	case PitAccess::other:
		break;
	}
	return "read of port 0x43, which is write only";
}

std::string port_meaning(const PitAccess &t, const emu::PortAccess &a)
{
	if (a.port >= PORT_PIT_COUNTER0 && a.port <= PORT_PIT_MODE)
		return pit_meaning(t, a);
	if (a.port == PORT_PS2_CTRLB)
		return a.write ? "port B: " + port_b_meaning(a.value)
			       : "port B read " + hex(a.value) + ": " + port_b_meaning(a.value);
	return std::string(a.write ? "write to" : "read of") + " port " +
	       hex(a.port, a.port > 0xff ? 4 : 2) + ", not the timer's or port B";
}

std::string dos_meaning(const emu::DosCall &d)
{
	std::string s = "INT 21h AH=" + hex(d.ah).substr(2) + "h";

	switch (d.ah) {
	case 0x40:
		return s + ": " + emu::count_of((long long)d.out.size(), "byte") +
		       (d.bl == 1 ? "" : " to handle " + std::to_string(d.bl));
	case 0x44:
		return s + " AL=" + hex(d.al).substr(2) + "h: device control, handle " +
		       std::to_string(d.bl);
	case 0x35:
		return s + ": get vector " + hex(d.al).substr(2) + "h";
	case 0x25:
		return s + ": set vector " + hex(d.al).substr(2) + "h";
	case 0x4c:
		return s + ": exit with status " + std::to_string(d.al);
	default:
		return s + " AL=" + hex(d.al).substr(2) + "h";
	}
}

/* The wait's polls from their times in order, which for_each hands to a
 * function, twice (their span, then the buckets): a poll loop's millions
 * are never held. */
template <typename ForEach> Polls summarise(ForEach for_each)
{
	Polls polls;
	int64_t prev = 0;

	for_each([&](int64_t us) {
		if (polls.count++ == 0)
			polls.first_us = us;
		else
			polls.longest_gap_us = std::max(polls.longest_gap_us, us - prev);
		prev = us;
	});
	if (!polls.count)
		return polls;
	polls.last_us = prev;
	const int64_t span = polls.last_us - polls.first_us + 1;
	polls.bucket_us = std::max<int64_t>(1, (span + buckets_wanted - 1) / buckets_wanted);
	polls.buckets.assign((size_t)((span + polls.bucket_us - 1) / polls.bucket_us), 0);
	for_each([&](int64_t us) {
		polls.buckets[(size_t)((us - polls.first_us) / polls.bucket_us)]++;
	});
	return polls;
}

void add_mark(std::vector<Event> &events, int64_t us, const char *what)
{
	if (us < 0)
		return;
	Event e;
	e.us = us;
	e.kind = EventKind::mark;
	e.meaning = what;
	events.push_back(e);
}

/* Where the wait's polls may be: after the last status read the program
 * made (or, where the sequence broke before, after the tone's control
 * word), up to the switch-off; none without a tone. */
size_t wait_start(const Run &run)
{
	for (int n = 2; n >= 0; n--)
		if (run.read_at[n] != Run::npos)
			return run.read_at[n] + 1;
	return run.on_at != Run::npos ? run.on_at + 1 : run.p.size();
}

} // namespace

void build_timeline(const Run &run)
{
	CaseResult &r = run.r;
	const std::vector<emu::PortAccess> &p = run.p;
	const size_t wait_to = run.off_at == Run::npos ? p.size() : run.off_at;
	const size_t wait_from = wait_start(run);
	auto is_poll = [&](size_t i) {
		return i >= wait_from && i < wait_to && reads_counter0(p[i]);
	};
	PitReads pit;
	size_t d = 0;

	/* how many would be listed, to keep the first and last of them */
	size_t total = run.tr.dos.size();
	for (size_t i = 0; i < p.size(); i++)
		total += !is_poll(i);
	const size_t head = total > most_listed ? most_listed / 2 : total;
	const size_t tail_from = total > most_listed ? total - most_listed / 2 : total;
	size_t seen = 0;
	auto listed = [&] {
		size_t k = seen++;
		if (k == head && head < tail_from) {
			Event gap;
			gap.us = r.events.empty() ? 0 : r.events.back().us;
			gap.kind = EventKind::mark;
			gap.meaning = std::to_string(tail_from - head) +
				      " port accesses and DOS calls not listed";
			r.events.push_back(gap);
		}
		return k < head || k >= tail_from;
	};

	r.events.clear();
	r.marks = Marks{};
	r.events_left_out = tail_from - head;
	add_mark(r.events, r.marks.start_us, "start");
	for (size_t i = 0; i <= p.size(); i++) {
		for (; d < run.tr.dos.size() && run.tr.dos[d].before == i; d++) {
			if (!listed())
				continue;
			const emu::DosCall &c = run.tr.dos[d];
			Event e;
			e.us = c.us_begin;
			e.us_end = c.us_end;
			e.kind = EventKind::dos;
			e.ah = c.ah;
			e.bytes = c.ah == 0x40 ? c.out : "";
			e.meaning = dos_meaning(c);
			r.events.push_back(e);
		}
		if (i == p.size())
			break;
		const emu::PortAccess &a = p[i];
		const PitAccess t = pit.next(a, i);
		if (is_poll(i))
			continue;
		if (!listed())
			continue;
		Event e;
		e.us = a.us;
		e.kind = EventKind::port;
		e.port = a.port;
		e.value = a.value;
		e.write = a.write;
		e.meaning = port_meaning(t, a);
		r.events.push_back(e);
	}
	r.polls = summarise([&](auto poll) {
		for (size_t i = wait_from; i < wait_to; i++)
			if (is_poll(i) && !p[i].write)
				poll(p[i].us);
	});

	r.marks.tone_on_us = run.on ? run.on->us : -1;
	r.marks.report_end_us = run.want.empty() ? -1 : run.report_end;
	r.marks.tone_off_us = run.off ? run.off->us : -1;
	r.marks.exit_us =
	    run.tr.end == emu::End::exit || run.tr.end == emu::End::resident ? run.tr.us_end : -1;
	add_mark(r.events, r.marks.tone_on_us, "tone on");
	add_mark(r.events, r.marks.report_end_us, "report end");
	add_mark(r.events, r.marks.tone_off_us, "tone off");
	add_mark(r.events, r.marks.exit_us, "exit");
	/* marks after the accesses of their moment */
	std::stable_sort(r.events.begin(), r.events.end(),
			 [](const Event &a, const Event &b) { return a.us < b.us; });
}

} // namespace verify
