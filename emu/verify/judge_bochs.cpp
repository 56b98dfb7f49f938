/* The Bochs case's judge. */
#include <algorithm>
#include <cmath>

#include "hw/pit.h"
#include "judge_bochs.h"

namespace verify {

namespace {

const double sample_rate = 44100;
const double tone_hz = (double)PIT_HZ / 1403;
const double hz_tolerance = 1.5;
/* The tone: the report (a few ms at most) and the 4000 ms wait. Bochs's
 * clock follows the host's, which a busy host makes slip. */
const double tone_ms_least = 3950, tone_ms_most = 4060;

} // namespace

bool bochs_tone_plausible(double hz)
{
	double half = sample_rate / (2 * tone_hz);

	/* a Bochs that played it exactly would be right too */
	for (double want :
	     {tone_hz, sample_rate / (2 * std::floor(half)), sample_rate / (2 * std::ceil(half))})
		if (std::fabs(hz - want) <= hz_tolerance)
			return true;
	return false;
}

CaseResult judge_bochs(const emu::BochsRun &run, const emu::Sound &sound)
{
	/* the lines are judged as DOSBox's are: caption, base-2 byte, CR LF,
	 * counter 2 in mode 3; Bochs's clock is judged below, by the tone */
	emu::DosboxRun as_text;
	as_text.ran = run.ran;
	as_text.error = run.error;
	as_text.output = run.console;
	as_text.exit_status = run.exit_status;
	as_text.seconds = 4; /* the DOSBox judge's wall-time check does not apply */
	CaseResult r = judge_dosbox(as_text);
	/* a program that never ends is at fault there as on the other PCs */
	r.ran = run.ran || run.hung;

	r.emulator = "Bochs";
	r.seconds = run.seconds;
	if (!run.ran)
		return r;
	auto fault = [&r](const std::string &code, const std::string &text) {
		r.faults.push_back({code, text});
	};
	/* 127 is also the stand-in's code for a DOS call it does not answer */
	r.faults.erase(std::remove_if(r.faults.begin(), r.faults.end(),
				      [](const Fault &f) { return f.code == "exit_status"; }),
		       r.faults.end());
	if (run.exit_status != 0)
		fault("exit_status",
		      "the exit status was " + std::to_string(run.exit_status) + ", not 0" +
			  (run.exit_status == 0x7f ? " (or a DOS call the stand-in does not answer)"
						   : ""));
	if (!r.status.empty() && (r.status[0] & 0x3e) != 0x34 && (r.status[0] & 0x3e) != 0x36)
		fault("counter0_status", "counter 0's status " + hex((unsigned)r.status[0]) +
					     " is not the BIOS's clock (low then high byte, "
					     "mode 2 or 3)");
	if (const emu::Tone *t = the_tone(sound, r)) {
		if (!bochs_tone_plausible(t->hz))
			fault(
			    "tone_frequency",
			    "the tone measured " + fixed(t->hz, 2) +
				" Hz, not 850.45 Hz as Bochs plays it (882.0 or 848.1 Hz within " +
				fixed(hz_tolerance, 1) + " Hz)");
		if (t->ms < tone_ms_least || t->ms > tone_ms_most)
			fault("tone_length", "the tone lasted " + fixed(t->ms, 1) + " ms, not " +
						 fixed(tone_ms_least, 0) + " to " +
						 fixed(tone_ms_most, 0) + " ms");
	}
	return r;
}

CaseResult bochs_case(const std::filesystem::path &com, const std::filesystem::path &dir,
		      int timeout_seconds)
{
	emu::BochsOptions o;
	o.workdir = dir;
	o.timeout_seconds = timeout_seconds;
	emu::BochsRun run = emu::run_bochs(com, o);
	CaseResult r = judge_bochs(run, emu::read_wav(run.wav));
	r.name = "bochs";
	r.setting = "Bochs's own PC (its CPU, 8254, speaker and BIOS), standard output a console";
	r.dir = dir.string();
	if (std::filesystem::is_regular_file(run.wav))
		r.wav = run.wav.string();
	return r;
}

} // namespace verify
