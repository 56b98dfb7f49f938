/*
 * What one attempt at a case says about the program: it holds, it fails,
 * or the run could not judge it (the emulator failed, or the host stalled
 * it); when a case runs again, and the exit status of a whole verification.
 */
#ifndef VERIFY_VERDICT_H
#define VERIFY_VERDICT_H

#include <string>
#include <vector>

#include "judge.h"

namespace verify {

/* Whether a run on an emulator that keeps the host's time (DOSBox) shows
 * that the host stalled it; never for QEMU or Bochs, which keep their own. */
bool host_stalled(const CaseResult &r);
/* Whether all its faults are of timing. */
bool only_timing_faults(const CaseResult &r);

/* One attempt's verdict. emulator_failed: the emulator did not start, or
 * stopped before the program had any say. */
Verdict attempt_verdict(const CaseResult &r, bool emulator_failed);

/* Why an attempt with this verdict is worth running again (the host
 * stalled it); "" if not. */
std::string rerun_reason(const CaseResult &r, Verdict v, bool emulator_failed);

/* The last attempt decides a case; a fault anywhere decides the whole. */
Verdict overall(const std::vector<Verdict> &cases);

/* 0 holds, 1 the program is at fault, 2 could not judge. */
int exit_code(Verdict v);

} // namespace verify

#endif
