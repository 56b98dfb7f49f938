/* The Bochs case's judge. */
#include <cmath>

#include "hw/pit.h"
#include "judge_bochs.h"
#include "pit_reads.h"
#include "tone.h"

namespace verify {

namespace {

/* The tone, on Bochs's own clock: the report (under a millisecond there
 * for PITDEMO.COM; room for a slower one) and the 4000 ms wait, never
 * early. */
const double tone_ms_least = 4000, tone_ms_most = 4020;

/* Counter 0's status as a BIOS leaves it for its clock: low then high
 * byte, mode 2 or 3. */
bool bios_clock_status(unsigned status)
{
	const unsigned mode = pit_mode(status);
	return (status & PM_ACCESS_MASK) == PM_ACCESS_WORD && (mode == 2 || mode == 3);
}

} // namespace

CaseResult judge_bochs(const emu::BochsRun &run)
{
	CaseResult r;
	r.emulator = Emulator::bochs;
	r.seconds = run.seconds;
	r.exit_status = run.exit_status;
	r.output = run.console;
	r.marks.start_us = -1; /* no trace of its own */
	/* a program that never ends is at fault there as on the other PCs */
	r.ran = run.ran || run.hung || run.writes_without_end || run.dos_calls_without_end ||
		run.cpu_fault_vector >= 0;
	if (run.writes_without_end) {
		r.faults.push_back({FaultCode::writes_without_end, writes_without_end_text()});
		return r;
	}
	if (run.dos_calls_without_end) {
		r.faults.push_back(
		    {FaultCode::dos_calls_without_end, dos_calls_without_end_text()});
		return r;
	}
	if (run.cpu_fault_vector >= 0) {
		r.faults.push_back(
		    {FaultCode::cpu_fault, cpu_fault_text((uint8_t)run.cpu_fault_vector, "")});
		return r;
	}
	if (!run.ran) {
		r.faults.push_back({FaultCode::run, run.error});
		return r;
	}
	auto fault = [&r](FaultCode code, const std::string &text) {
		r.faults.push_back({code, text});
	};
	if (run.resident)
		fault(FaultCode::stayed_resident, stayed_resident_text());
	/* the lines are judged as DOSBox's are; the wait by the tone below */
	judge_lines(run.console, r);
	/* 127 is also the stand-in's code for a DOS call it does not answer */
	if (run.exit_status != 0)
		fault(FaultCode::exit_status,
		      "the exit status was " + std::to_string(run.exit_status) + ", not 0" +
			  (run.exit_status == 0x7f ? " (or a DOS call the stand-in does not answer)"
						   : ""));
	if (!r.status.empty() && !bios_clock_status((unsigned)r.status[0]))
		fault(FaultCode::counter0_status,
		      "counter 0's status " + hex((unsigned)r.status[0]) +
			  " is not the BIOS's clock (low then high byte, "
			  "mode 2 or 3)");
	if (run.speaker_left_on)
		fault(FaultCode::speaker_off, "the speaker was still on when the program ended");
	if (const emu::Tone *t = the_tone(run.speaker, r)) {
		if (std::fabs(t->hz - tone_hz) > tone_tolerance_hz)
			fault(FaultCode::tone_frequency,
			      "the tone was " + fixed(t->hz, 2) + " Hz, not " + fixed(tone_hz, 2) +
				  " Hz within " + fixed(tone_tolerance_hz, 1) + " Hz");
		if (t->ms < tone_ms_least || t->ms > tone_ms_most)
			fault(FaultCode::tone_length, "the tone lasted " + fixed(t->ms, 1) +
							  " ms, not " + fixed(tone_ms_least, 0) +
							  " to " + fixed(tone_ms_most, 0) + " ms");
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
	CaseResult r = judge_bochs(run);
	r.name = "bochs";
	r.setting = "Bochs's own PC (its CPU, 8254, speaker and BIOS) on its own clock, standard "
		    "output a console";
	r.dir = dir.string();
	return r;
}

} // namespace verify
