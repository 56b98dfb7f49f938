/* Judges a run on Bochs's PC, from what Bochs lets us see: standard
 * output, the return code and the speaker's recording (no port trace). */
#ifndef VERIFY_JUDGE_BOCHS_H
#define VERIFY_JUDGE_BOCHS_H

#include <filesystem>

#include "bochs.h"
#include "judge.h"
#include "wav.h"

namespace verify {

/* Bochs plays each half period of the speaker's square wave as a whole
 * number of samples of its 44.1 kHz output: 850.45 Hz (25.93 samples a
 * half) comes out at 882.0 Hz (25) or 848.1 Hz (26). Each within 1.5 Hz,
 * as is 850.45 Hz itself. */
bool bochs_tone_plausible(double hz);

CaseResult judge_bochs(const emu::BochsRun &run, const emu::Sound &sound);

/* The Bochs case whole: run the .COM in dir (which must exist), read the
 * recording, judge; name, setting, folder and recording filled in. */
CaseResult bochs_case(const std::filesystem::path &com, const std::filesystem::path &dir,
		      int timeout_seconds);

} // namespace verify

#endif
