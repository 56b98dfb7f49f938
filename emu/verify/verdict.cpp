#include "verdict.h"

#include "run_length.h"

namespace verify {

/*
 * QEMU (-icount) and Bochs (sync=none) keep clocks of their own, so no
 * run of theirs is the host's doing. DOSBox keeps the host's time: when
 * the host stops it for a while, the run lasts longer. DOSBox's run is measured against a
 * program that exits at once, run just before and just after: when those
 * two disagree, the host was not steady. A run shorter than the wait can
 * be is the program's, whatever the host did.
 */
bool host_stalled(const CaseResult &r)
{
	if (r.emulator == Emulator::dosbox) {
		const Figure *spread = r.figure(Fig::baseline_spread_s);
		const Figure *length = r.figure(Fig::run_length_s);
		if (length && length->value < run_length_min_s)
			return false;
		return !spread || spread->value > 0.3;
	}
	return false;
}

bool only_timing_faults(const CaseResult &r)
{
	for (const Fault &f : r.faults)
		if (!is_timing(f.code))
			return false;
	return !r.faults.empty();
}

Verdict attempt_verdict(const CaseResult &r, bool emulator_failed)
{
	if (r.ok())
		return Verdict::holds;
	if (emulator_failed || (only_timing_faults(r) && host_stalled(r)))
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
		codes += (codes.empty() ? "" : ", ") + std::string(fault_key(f.code));
	return std::string("the host stalled ") + emulator_name(r.emulator) +
	       " (timing faults: " + codes + ")";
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
