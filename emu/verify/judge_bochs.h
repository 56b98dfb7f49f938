/* Judges a run on Bochs's PC, from what Bochs lets us see: standard
 * output, the return code and the speaker's beeps on its clock (no port
 * trace). */
#ifndef VERIFY_JUDGE_BOCHS_H
#define VERIFY_JUDGE_BOCHS_H

#include <filesystem>

#include "bochs.h"
#include "judge.h"

namespace verify {

/* Bochs tells each beep with the frequency counter 2 gives it: one tone,
 * near 850.45 Hz, as long as the report and the wait on Bochs's clock,
 * and off before the program ends. */
CaseResult judge_bochs(const emu::BochsRun &run);

/* The Bochs case whole: run the .COM in dir (which must exist), judge;
 * name, setting and folder filled in (no recording: Bochs's would follow
 * the host's time). */
CaseResult bochs_case(const std::filesystem::path &com, const std::filesystem::path &dir,
		      int timeout_seconds);

} // namespace verify

#endif
