#include "verdict.h"

#include <cmath>

namespace verify {

const char *verdict_name(Verdict v)
{
	switch (v) {
	case Verdict::holds:
		return "holds";
	case Verdict::fails:
		return "fails";
	case Verdict::could_not_judge:
		break;
	}
	return "could_not_judge";
}

/*
 * QEMU's PC keeps real time: when the host stops its CPU thread for a
 * while, counter 0 runs on unseen and sound goes missing. Such a run
 * shows it: a long gap between two polls of the counter, or counts and
 * trace clock that disagree; and a wait timed on another clock, with no
 * polls to show the emulator ran steadily, can only be run again. DOSBox's
 * run is measured against a program that exits at once, run just before
 * and just after: when those two disagree, the host was not steady.
 */
bool host_stalled(const CaseResult &r, bool counts_tell_time)
{
	if (r.emulator == "DOSBox") {
		const Figure *spread = r.figure("baseline_spread_s");
		return !spread || spread->value > 0.3;
	}
	const Figure *gap = r.figure("counter0_longest_gap_ms");
	const Figure *counts = r.figure("wait_ms_counter0");
	const Figure *clock = r.figure("wait_ms_trace_clock");
	double gap_ms = -1; /* no polls seen */
	if (gap)
		gap_ms = gap->value;
	else if (r.polls.count > 1)
		gap_ms = (double)r.polls.longest_gap_us / 1000;

	/* a gap the program could not see through: longer than counter 0
	 * runs between two reloads (then QEMU may also merge its IRQ 0s, so
	 * the BIOS tick cannot tell the periods missed), or than 3 ms */
	const Figure *period = r.figure("counter0_period_ms");
	if (gap_ms > (period && period->value < 3 ? period->value : 3))
		return true;
	if (!counts || !counts_tell_time)
		return gap_ms < 0;
	if (!clock)
		return false;
	/* the counts the program read, timed with the true reload, and the
	 * trace's clock disagree; or the program's wait was right by its own
	 * counts and only the clock says otherwise: the host's doing */
	const double wait_ms = 4000;
	return std::fabs(counts->value - clock->value) > 1 ||
	       (std::fabs(counts->value - wait_ms) <= 1 && std::fabs(clock->value - wait_ms) > 1);
}

bool only_timing_faults(const CaseResult &r)
{
	for (const Fault &f : r.faults)
		if (f.code != "wait" && f.code != "tone_length" && f.code != "tone" &&
		    f.code != "run_length")
			return false;
	return !r.faults.empty();
}

Verdict attempt_verdict(const CaseResult &r, bool emulator_failed, bool counts_tell_time)
{
	if (r.ok())
		return Verdict::holds;
	if (emulator_failed || (only_timing_faults(r) && host_stalled(r, counts_tell_time)))
		return Verdict::could_not_judge;
	return Verdict::fails;
}

std::string rerun_reason(const CaseResult &r, Verdict v, bool emulator_failed)
{
	/* an emulator that does not start will not start the next time either */
	if (v != Verdict::could_not_judge || emulator_failed)
		return "";
	std::string codes;
	for (const Fault &f : r.faults)
		codes += (codes.empty() ? "" : ", ") + f.code;
	return "the host stalled " + r.emulator + " (timing faults: " + codes + ")";
}

Verdict overall(const std::vector<Verdict> &cases)
{
	Verdict v = cases.empty() ? Verdict::could_not_judge : Verdict::holds;

	for (Verdict c : cases)
		if (c == Verdict::fails)
			return Verdict::fails;
		else if (c == Verdict::could_not_judge)
			v = Verdict::could_not_judge;
	return v;
}

int exit_code(Verdict v)
{
	return v == Verdict::holds ? 0 : v == Verdict::fails ? 1 : 2;
}

} // namespace verify
