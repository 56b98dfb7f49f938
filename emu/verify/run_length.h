/*
 * DOSBox keeps time by the host's clock but takes its own time to start
 * and stop: a program's run is measured against that of a program that
 * exits at once, run the same way just before and just after it.
 */
#ifndef VERIFY_RUN_LENGTH_H
#define VERIFY_RUN_LENGTH_H

#include "judge.h"

namespace verify {

/* How much longer than a program that exits at once the run must last:
 * the 4000 ms wait, and what DOSBox adds to it. DOSBox's own INT 15h
 * wait (AH=86h) counts more than each of the RTC's periods and ends 2%
 * early (4 s in 3.90 s, against 3.98 s for a wait on counter 0): the
 * band's foot leaves room for it; QEMU's case times the wait exactly. */
constexpr double run_length_min_s = 3.85, run_length_max_s = 4.5;

/* Adds the figures (baseline_s, baseline_spread_s, run_length_s) and the
 * fault run_length; after_s < 0 when the second baseline did not run;
 * program_s < 0 when the program was stopped before its end (the fault is
 * the caller's): the baselines alone. */
void judge_run_length(CaseResult &r, double before_s, double program_s, double after_s);

} // namespace verify

#endif
