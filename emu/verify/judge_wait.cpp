/*
 * The wait: 4000 ms from the end of the report to the switch-off, touching
 * nothing but reads of counter 0, timed by the guest's clock. Never early;
 * late by at most 1 ms, but where counter 0 was left fast with the BIOS's
 * handler on every interrupt: there the handler hides the top counts of
 * every period, so that no program can tell how long it ran, and each
 * interrupt may make a sound wait late by the handler's time; and a wait
 * asked of the PC's INT 15h service ends up to one of the RTC's periods
 * late, which no program can make finer.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "guest_clock.h"
#include "hw/pit.h"
#include "judge_run.h"
#include "pit_reads.h"

namespace verify {

namespace {

const double wait_ms = 4000;
/* never early: 0.01 ms is the 2 ppm between the 8254's 1193180 Hz and
 * QEMU's 1193182 Hz */
const double early_ms = 0.01, late_ms = 1;
const double rtc_period_ms = 1000.0 / 1024; /* the RTC's periodic interrupt */

double median(std::vector<double> v)
{
	if (v.empty())
		return 0;
	std::nth_element(v.begin(), v.begin() + (long)v.size() / 2, v.end());
	return v[v.size() / 2];
}

/* The wait's reads of counter 0 and, on QEMU, what IRQ 0's handler cost:
 * the poll interval that holds an interrupt, less the usual one. Adds the
 * figures; returns the interrupts times the handler's time, in ms. */
double handler_allowance(Run &run)
{
	Counter0Clock clock(run.c);
	const std::vector<Counter0Setting> settings = counter0_settings(run.c, run.tr);
	size_t set = 0;
	const bool edges = run.tr.edges.rises > 0; /* QEMU's trace tells the reloads */
	std::vector<double> plain, with_irq;
	/* room for the most the wait can time (a command and two reads each),
	 * which costs no memory untouched, rather than a vector grown twice
	 * over */
	if (run.read_at[2] < run.off_at)
		plain.reserve((run.off_at - run.read_at[2]) / 3 + 1);
	PitReads pit;
	int64_t reads = 0, timed = 0, last_us = -1, gap_us = 0, last_clocks = 0;
	emu::Irq0Edges last_edges;

	for (size_t i = 0; i < run.off_at; i++) {
		/* counter 0 set anew by the program: its reload from then on */
		for (; set < settings.size() && settings[set].after < i; set++)
			clock.set(settings[set].count, settings[set].mode3, settings[set].edges);
		PitAccess a = pit.next(run.p[i], i);
		if (i <= run.read_at[2] || a.kind != PitAccess::read || !a.last || a.counter)
			continue;
		/* every count read is a poll; a latched one alone tells the time */
		if (!a.whole) {
			reads++;
			continue;
		}
		const emu::PortAccess &at = run.p[a.latched_at];
		const int64_t t = clock.next(a.count, at.edges);
		reads++;
		if (timed++) {
			gap_us = std::max(gap_us, at.us - last_us);
			(at.edges.rises > last_edges.rises ? with_irq : plain)
			    .push_back((double)(t - last_clocks));
		}
		last_us = at.us;
		last_clocks = t;
		last_edges = at.edges;
	}
	run.figure(Fig::counter0_reads, (double)reads);
	run.figure(Fig::counter0_longest_gap_ms, (double)gap_us / 1000);
	run.figure(Fig::counter0_period_ms, clock.period() * 1000.0 / PIT_HZ);
	if (!edges)
		return 0;
	const int64_t interrupts = run.off->edges.rises - run.p[run.read_at[2]].edges.rises;
	run.figure(Fig::irq0_in_wait, (double)interrupts);
	if (with_irq.empty() || plain.empty() || !run.c.counter0_count)
		return 0;
	/* a clock or less is the counts' own resolution: no handler seen */
	const double poll = median(std::move(plain));
	double handler = median(std::move(with_irq)) - poll;
	if (handler <= 1)
		handler = 0;
	const double handler_ms = handler * 1000 / PIT_HZ;
	/* the handler's time and the bound it makes go together, even where no
	 * handler is seen (interrupts masked: the bound is the plain 1 ms) */
	run.figure(Fig::irq0_handler_ms, handler_ms);
	run.figure(Fig::poll_ms, poll * 1000 / PIT_HZ);
	run.figure(Fig::wait_late_bound_ms, late_ms + (double)interrupts * handler_ms);
	return (double)interrupts * handler_ms;
}

} // namespace

void judge_irq0_served(Run &run)
{
	const emu::ProgramTrace &tr = run.tr;
	struct Point {
		const emu::ClockReading *at;
		int64_t us;
	};
	std::vector<Point> points;
	auto add = [&points](const emu::ClockReading &c, int64_t us) {
		if (c.taken && c.tick >= 0)
			points.push_back({&c, us});
	};
	add(tr.start, 0);
	for (const emu::DosCall &d : tr.dos) {
		add(d.begin, d.us_begin);
		add(d.end, d.us_end);
	}
	if (points.empty())
		return;
	/* each raise of IRQ 0 is served by the BIOS's handler, which moves
	 * the tick; one may wait while the stand-in serves a DOS call (the
	 * PIC holds one) */
	const Point &first = points.front();
	int64_t fine_us = first.us;
	for (const Point &x : points) {
		const int64_t raised = (int64_t)x.at->edges.rises - first.at->edges.rises;
		const int64_t served = (x.at->tick - first.at->tick) & 0xffff;
		if (raised - served <= 1) {
			fine_us = x.us;
			continue;
		}
		const bool over_wait = run.off && run.report_end >= 0 &&
				       fine_us <= run.report_end && x.us >= run.off->us;
		run.r.faults.push_back(
		    {FaultCode::irq0_not_served,
		     "IRQ 0 was raised " + std::to_string(raised) +
			 " times from the program's start to " + fixed((double)x.us / 1000, 1) +
			 " ms by the guest's clock, but the BIOS tick (0040:006C) moved by " +
			 std::to_string(served) + ": interrupts were masked" +
			 (over_wait ? " during the wait" : "") + " (between " +
			 fixed((double)fine_us / 1000, 1) + " and " +
			 fixed((double)x.us / 1000, 1) + " ms), and the PC's time of day lost " +
			 std::to_string(raised - served) + " ticks",
		     fine_us});
		return;
	}
}

void judge_latches(Run &run)
{
	PitReads pit;
	/* a status read in the wait in place of the count asked after it,
	 * unless that count is read out whole before the next command */
	size_t in_place = Run::npos;
	bool told_in_place = false, told_again = false;
	const bool wait = run.read_at[2] != Run::npos && run.off_at != Run::npos;
	auto commands0 = [](const emu::PortAccess &a, const PitAccess &k) {
		return (k.counter == 0 &&
			(k.kind == PitAccess::latch || k.kind == PitAccess::control)) ||
		       (k.kind == PitAccess::readback && (a.value & PM_RB_COUNTER(0)));
	};
	auto ms = [&run](size_t at) { return fixed((double)run.p[at].us / 1000, 3) + " ms"; };
	for (size_t i = 0; i < run.p.size(); i++) {
		const PitAccess a = pit.next(run.p[i], i);
		const bool in_wait = wait && i > run.read_at[2] && i < run.off_at;
		bool closed = false;
		if (in_place != Run::npos && (!in_wait || commands0(run.p[i], a))) {
			run.fault(
			    FaultCode::latch_unread,
			    "in the wait, a read of counter 0 at " + ms(in_place) +
				" gave its status byte, latched before the count the program "
				"latched next: the wait took the status for a byte of its count",
			    &run.p[in_place]);
			in_place = Run::npos;
			told_in_place = closed = true;
		}
		const bool ignored = a.ignored_status || a.ignored_count;
		for (int n = 0; n < 3 && ignored && !closed && !told_again; n++) {
			const bool status = a.ignored_status >> n & 1,
				   count = a.ignored_count >> n & 1;
			if (!status && !count)
				continue;
			run.fault(
			    FaultCode::latch_unread,
			    "at " + ms(i) + " the program latched counter " + std::to_string(n) +
				"'s " + (status ? "status" : "count") +
				" while the one it latched before was still unread: the 8254 "
				"ignores such a command, and the reads after it give the older " +
				(status ? "status" : "count"),
			    &run.p[i]);
			told_again = true;
		}
		if (a.counter != 0)
			continue;
		if (a.kind == PitAccess::status && a.before_count && in_wait && !told_in_place)
			in_place = i;
		else if (a.kind == PitAccess::read && a.latched && a.last)
			in_place = Run::npos; /* status and count, all read */
	}
	for (int n = 0; n < 3; n++) {
		const bool status = pit.status_latched(n), count = pit.count_latched(n);
		if (!status && !count)
			continue;
		run.fault(FaultCode::latch_unread,
			  "at its exit the program left counter " + std::to_string(n) + "'s " +
			      (status && count ? "status and count"
			       : status	       ? "status"
					       : "count") +
			      " latched and unread: the next program to read port " +
			      hex(PORT_PIT_COUNTER0 + n) + " gets " +
			      (status ? "that status byte" : "that old count") +
			      ", not the count it asks for");
	}
}

void judge_dos_during_tone(Run &run)
{
	for (const emu::DosCall &d : run.tr.dos)
		if (d.before > run.on_at && d.before <= run.off_at && d.ah != 0x40) {
			run.fault(FaultCode::dos_during_tone,
				  "while the tone sounded the program asked DOS for "
				  "INT 21h AX=" +
				      hex(d.ah << 8 | d.al, 4).substr(2) +
				      "h; start-up asks what it needs once, "
				      "before the tone");
			break;
		}
}

bool judge_wait(Run &run)
{
	const std::vector<emu::PortAccess> &p = run.p;
	size_t off_at = run.next;

	while (off_at < p.size() && !(p[off_at].port == PORT_PS2_CTRLB && p[off_at].write))
		off_at++;
	for (size_t j = run.next; j < off_at; j++) {
		/* a read of port B is told by its count */
		if (!reads_counter0(p[j]) && p[j].port != PORT_PS2_CTRLB) {
			run.fault(FaultCode::wait_ports, "during the wait the program made " +
							     describe(p[j]) +
							     "; the wait may only read counter 0");
			break;
		}
	}
	if (off_at == p.size()) {
		run.fault(FaultCode::speaker_off, "the speaker is never switched off");
		return false;
	}
	run.off_at = off_at;
	run.off = &p[off_at];
	judge_dos_during_tone(run);

	const double wait = (run.off->us - run.report_end) / 1000.0;
	run.figure(Fig::report_ms, (run.report_end - run.on->us) / 1000.0);
	run.figure(Fig::wait_ms, wait);
	run.figure(Fig::speaker_on_ms, (run.off->us - run.on->us) / 1000.0);
	run.figure(Fig::counter0_mode, pit_mode((unsigned)run.r.status[0]));
	const double handler = handler_allowance(run);
	/* a wait asked of the PC's INT 15h service (AH=86h) ends within one
	 * of the RTC's periods after the time asked: the PC's resolution. One
	 * period in all: many short waits each late is the program's choice */
	const bool asked_bios =
	    std::any_of(run.tr.bios_waits.begin(), run.tr.bios_waits.end(),
			[&](size_t at) { return at >= run.next && at <= off_at; });
	const double bios = asked_bios ? rtc_period_ms : 0;
	const double allowance = handler + bios;
	if (bios > 0)
		run.figure(Fig::wait_late_bound_ms, late_ms + allowance);
	if (wait < wait_ms - early_ms)
		run.fault(FaultCode::wait,
			  "from the end of the report to the switch-off " + fixed(wait, 3) +
			      " ms passed by the guest's clock: early, not 4000 ms");
	else if (wait > wait_ms + late_ms + allowance)
		run.fault(FaultCode::wait,
			  "from the end of the report to the switch-off " + fixed(wait, 3) +
			      " ms passed by the guest's clock, not 4000 ms within " +
			      (allowance > 0 ? fixed(late_ms + allowance, 3) + " ms (1 ms" +
						   (handler > 0 ? ", the BIOS's handler's time at "
								  "each interrupt"
								: "") +
						   (bios > 0 ? ", one of the RTC's periods for a "
							       "wait asked of the BIOS"
							     : "") +
						   ")"
					     : std::string("1 ms")));
	return true;
}

} // namespace verify
