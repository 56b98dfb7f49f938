/*
 * The wait: 4000 ms from the end of the report to the switch-off, touching
 * nothing but reads of counter 0. Timed by the trace's clock and, where
 * counter 0 reloads as the BIOS left it, by the counts the program read.
 */
#include <algorithm>
#include <cmath>

#include "hw/pit.h"
#include "judge_run.h"

namespace verify {

namespace {

/* Counter 0's counts as the program read them: the 8254's output latches. */
struct Count {
	size_t index;
	int64_t us;
	unsigned value;
};

std::vector<Count> counts_of_counter0(const std::vector<emu::PortAccess> &ports)
{
	std::vector<Count> counts;
	bool status = false, latched = false, msb = false;
	unsigned lsb = 0;

	for (size_t i = 0; i < ports.size(); i++) {
		const emu::PortAccess &a = ports[i];

		if (a.write && a.port == PORT_PIT_MODE) {
			const unsigned sel = a.value & PM_SEL_READBACK;
			if (sel == PM_SEL_COUNTER(0) &&
			    (a.value & PM_ACCESS_MASK) == PM_ACCESS_LATCH) {
				latched = true;
			} else if (sel == PM_SEL_READBACK && (a.value & PM_RB_COUNTER(0))) {
				if (!(a.value & PM_RB_NO_COUNT))
					latched = true;
				if (!(a.value & PM_RB_NO_STATUS))
					status = true;
			} else if (sel == PM_SEL_COUNTER(0)) {
				latched = status = msb = false; /* a new control word */
			}
		} else if (!a.write && a.port == PORT_PIT_COUNTER0) {
			if (status) {
				status = false;
			} else if (!msb) {
				lsb = a.value;
				msb = true;
			} else {
				msb = false;
				if (latched)
					counts.push_back({i, a.us, lsb | (unsigned)a.value << 8});
				latched = false;
			}
		}
	}
	return counts;
}

/* The wait by counter 0's counts, when the case knows counter 0's reload. */
void time_by_counts(Run &run, int mode, bool judge_by_counts)
{
	const unsigned char mode3 = mode == 3;
	const long period = pit_period(run.c.counter0_count, mode3);
	std::vector<Count> counts;
	double clocks = 0, gap = 0;

	for (const Count &n : counts_of_counter0(run.p))
		if (n.index > run.read_at[2] && n.index < run.off_at)
			counts.push_back(n);
	if (counts.size() < 2 || (mode != 2 && mode != 3))
		return;
	for (size_t j = 1; j < counts.size(); j++) {
		clocks += pit_elapsed(pit_position((unsigned short)counts[j - 1].value, mode3),
				      pit_position((unsigned short)counts[j].value, mode3), period);
		gap = std::max(gap, (counts[j].us - counts[j - 1].us) / 1000.0);
	}
	const double ms = clocks * 1000 / PIT_HZ, period_ms = period * 1000.0 / PIT_HZ;
	run.figure("wait_ms_counter0", ms, "ms");
	run.figure("counter0_mode", mode, "");
	run.figure("counter0_reads", (double)counts.size(), "");
	run.figure("counter0_longest_gap_ms", gap, "ms");
	run.figure("counter0_period_ms", period_ms, "ms");
	if (!judge_by_counts)
		return;
	if (std::fabs(ms - 4000) > 1)
		run.fault("wait", "the wait lasted " + fixed(ms, 3) +
				      " ms by counter 0's counts as the program read them (mode " +
				      std::to_string(mode) + "), not 4000 ms within 1 ms");
	else if (gap > period_ms * 0.9)
		run.fault("wait", "counter 0 was read " + fixed(gap, 1) +
				      " ms apart, too far for its counts to tell the time");
}

} // namespace

bool judge_wait(Run &run)
{
	const std::vector<emu::PortAccess> &p = run.p;
	size_t off_at = run.next;

	while (off_at < p.size() && !(p[off_at].port == PORT_PS2_CTRLB && p[off_at].write))
		off_at++;
	for (size_t j = run.next; j < off_at; j++) {
		/* a read of port B is told by its count */
		if (!reads_counter0(p[j]) && p[j].port != PORT_PS2_CTRLB) {
			run.fault("wait_ports", "during the wait the program made " +
						    describe(p[j]) +
						    "; the wait may only read counter 0");
			break;
		}
	}
	if (off_at == p.size()) {
		run.fault("speaker_off", "the speaker is never switched off");
		return false;
	}
	run.off_at = off_at;
	run.off = &p[off_at];
	for (const emu::DosCall &d : run.tr.dos)
		if (d.before > run.on_at && d.before <= off_at && d.ah != 0x40) {
			run.fault("dos_during_tone",
				  "while the tone sounded the program asked DOS for "
				  "INT 21h AX=" +
				      hex(d.ah << 8 | d.al, 4).substr(2) +
				      "h; start-up asks what it needs once, "
				      "before the tone");
			break;
		}

	const double wait_clock = (run.off->us - run.report_end) / 1000.0;
	run.figure("report_ms", (run.report_end - run.on->us) / 1000.0, "ms");
	run.figure("wait_ms_trace_clock", wait_clock, "ms");
	run.figure("tone_ms_trace_clock", (run.off->us - run.on->us) / 1000.0, "ms");
	/* counter 0 left fast: its reload is the case's, which the program
	 * cannot know; only the trace's clock tells whether the wait is right */
	/* mode bits 110 and 111 are modes 2 and 3 */
	time_by_counts(run, ((run.r.status[0] & PM_MODE_MASK) >> 1) & 3, run.c.counter0_count == 0);
	if (std::fabs(wait_clock - 4000) > 1 && !run.r.has("wait"))
		run.fault("wait", "from the end of the report to the switch-off " +
				      fixed(wait_clock, 3) +
				      " ms passed by the trace's clock, not 4000 ms within 1 ms");
	return true;
}

} // namespace verify
