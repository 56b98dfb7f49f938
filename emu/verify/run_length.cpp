/*
 * Compares a program's run time with the baselines around it, records the figures and adds a fault
 * when the difference lies outside the allowed band.
 */
#include "run_length.h"

#include <cmath>

namespace verify {

void judge_run_length(CaseResult &r, double before_s, double program_s, double after_s)
{
	double base = before_s;

	if (after_s >= 0) {
		// Baselines of 2.0 and 2.2 s give 2.1, with a spread of 0.2.
		base = (before_s + after_s) / 2;
		r.set(Fig::baseline_spread_s, std::fabs(before_s - after_s));
	}
	r.set(Fig::baseline_s, base);
	if (program_s < 0)
		return;
	double length = program_s - base;
	r.set(Fig::run_length_s, length);
	if (length < run_length_min_s || length > run_length_max_s)
		r.faults.push_back(
		    {FaultCode::run_length,
		     "the run lasted " + fixed(length, 2) +
			 " s longer than that of a program that exits at once, not " +
			 fixed(run_length_min_s, 1) + " to " + fixed(run_length_max_s, 1) + " s"});
}

} // namespace verify
