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

enum class Verdict { holds, fails, could_not_judge };

/* "holds", "fails", "could_not_judge": the record's words. */
const char *verdict_name(Verdict v);

/* Whether a run shows the host stalled the emulator (its clock then
 * misleads), and whether all its faults are of timing. counts_tell_time:
 * counter 0 reloads the BIOS's 65536, so its counts are a clock of their
 * own to hold against the trace's. */
bool host_stalled(const CaseResult &r, bool counts_tell_time = true);
bool only_timing_faults(const CaseResult &r);

/* One attempt's verdict. emulator_failed: the emulator did not start, or
 * stopped before the program had any say. */
Verdict attempt_verdict(const CaseResult &r, bool emulator_failed, bool counts_tell_time = true);

/* Why an attempt with this verdict is worth running again (the host
 * stalled it); "" if not. */
std::string rerun_reason(const CaseResult &r, Verdict v, bool emulator_failed);

/* The last attempt decides a case; a fault anywhere decides the whole. */
Verdict overall(const std::vector<Verdict> &cases);

/* 0 holds, 1 the program is at fault, 2 could not judge. */
int exit_code(Verdict v);

} // namespace verify

#endif
