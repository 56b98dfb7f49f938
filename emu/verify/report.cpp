/* The short report of a verification, for people: the program's bytes
 * and the paths shown with their control characters escaped, so that
 * none acts on the terminal. */
#include <sstream>

#include "cp866.h"
#include "verify.h"
#include "words.h"

namespace verify {

namespace {

// The trailing space is part of each text, as the case's name follows straight on.
const char *head(Verdict v)
{
	return v == Verdict::holds ? "PASS " : v == Verdict::fails ? "FAIL " : "COULD NOT JUDGE ";
}

// Prints a line only for the figures this case has: a null from c.figure() skips the line or the
// part of it that needs the figure.
void figures(std::ostringstream &o, const CaseResult &c)
{
	const Figure *f;
	if ((f = c.figure(Fig::wait_ms))) {
		o << "    wait " << fixed(f->value, 3) << " ms by the guest's clock";
		if (const Figure *reads = c.figure(Fig::counter0_reads))
			o << " (" << emu::count_of((long long)reads->value, "read")
			  << " of counter 0 in the wait)";
		if (const Figure *report = c.figure(Fig::report_ms))
			o << "; report " << fixed(report->value, 3) << " ms";
		o << "\n";
	}
	const Figure *irqs = c.figure(Fig::irq0_in_wait),
		     *bound = c.figure(Fig::wait_late_bound_ms);
	// Needs all three figures. The handler's time is held in milliseconds, so 0.012 is printed as
	// 12.0 us.
	if ((f = c.figure(Fig::irq0_handler_ms)) && irqs && bound)
		o << "    IRQ 0's handler " << fixed(f->value * 1000, 1) << " us at each of "
		  << emu::count_of((long long)irqs->value, "interrupt")
		  << ": the wait may be late by " << fixed(bound->value, 3) << " ms\n";
	if ((f = c.figure(Fig::tone_hz))) {
		o << "    tone " << fixed(f->value, 2) << " Hz";
		// f moves on from the frequency, already printed, to the duration and then to the
		// speaker's time.
		if ((f = c.figure(Fig::tone_ms)))
			o << " for " << fixed(f->value, 1) << " ms";
		/* only a trace (QEMU) tells how long the speaker was on */
		if ((f = c.figure(Fig::speaker_on_ms)))
			o << " (speaker on " << fixed(f->value, 1) << " ms by the guest's clock)";
		o << (c.wav.empty() ? std::string(", as the emulator told it (no recording)")
				    : ", WAV " + emu::escape_controls(c.wav))
		  << "\n";
	}
	// judge_run_length sets the baseline even when the program was stopped before its end, but
	// then no run length, so this line is left out for such a run.
	const Figure *baseline = c.figure(Fig::baseline_s);
	if ((f = c.figure(Fig::run_length_s)) && baseline)
		o << "    the program's run " << fixed(f->value, 2)
		  << " s longer than that of a program that exits at once (which ran "
		  << fixed(baseline->value, 2) << " s; both without DOSBox's own start and end)\n";
}

} // namespace

// Builds the whole text in memory: a heading, a block for each case in the record's order, then a
// closing line worded by the counts gathered in the loop.
std::string report_text(const Record &record)
{
	std::ostringstream o;
	int failed = 0, unjudged = 0;

	o << "PITDEMO verification of " << emu::escape_controls(record.program) << "\n";
	for (const CaseResult &c : record.cases) {
		// The last attempt's verdict: a case that held when run again shows PASS, with its earlier
		// attempts listed further down.
		Verdict v = case_verdict(c);
		o << "\n"
		  << head(v) << c.name << " (" << emulator_name(c.emulator) << "; " << c.setting
		  << "), " << fixed(c.seconds, 1) << " s\n";
		/* a program that writes without end: its first lines */
		const size_t most_lines = 12;
		for (size_t i = 0; i < c.lines.size() && i < most_lines; i++)
			o << "    | " << emu::escape_controls(emu::utf8_clip(c.lines[i], 100))
			  << "\n";
		// With 15 lines, 12 are shown and 15 - 12 = 3 are counted here; the test also keeps the
		// unsigned subtraction from wrapping.
		if (c.lines.size() > most_lines)
			o << "    | ... and "
			  << emu::count_of((long long)(c.lines.size() - most_lines), "more line",
					   "more lines")
			  << "\n";
		if (!c.status.empty()) {
			o << "    status bytes read:";
			for (int s : c.status)
				o << " " << hex((unsigned)s);
			o << ", exit status " << c.exit_status << "\n";
		}
		figures(o, c);
		// Leaves out the last attempt, which was not run again. Written as i + 1 < size() because
		// size() - 1 would wrap to a huge number on an empty list.
		for (size_t i = 0; i + 1 < c.attempts.size(); i++)
			o << "    attempt " << i + 1 << " (" << fixed(c.attempts[i].seconds, 1)
			  << " s) run again: " << c.attempts[i].reason << "\n";
		for (const Fault &x : c.faults) /* a fault only where the program is to blame */
			o << (v == Verdict::fails ? "    FAULT [" : "    SEEN [") << x.code << "] "
			  << emu::escape_controls(x.text) << "\n";
		if (v == Verdict::could_not_judge)
			o << "    not the program's fault: "
			  << (c.has(FaultCode::run)
				  ? "the emulator failed before the program had a say"
				  : "only its timing failed, and the host stalled the emulator, "
				    "which keeps the host's time")
			  << "\n";
		o << "    files: " << emu::escape_controls(c.dir) << "\n";
		// Each comparison adds 0 or 1, so a case that holds adds to neither count.
		failed += v == Verdict::fails;
		unjudged += v == Verdict::could_not_judge;
	}
	o << "\n";
	size_t n = record.cases.size();
	// Failures are looked at first: with 1 case failed and 2 unjudged, the closing line says
	// REJECTED and leaves the unjudged ones to their own blocks above.
	if (failed)
		o << "REJECTED: " << failed << " of " << emu::count_of((long long)n, "case")
		  << (failed == 1 ? " fails" : " fail");
	else if (unjudged)
		o << "NOT JUDGED: " << unjudged << " of " << emu::count_of((long long)n, "case")
		  << " could not be judged (see above); none failed";
	else
		o << "ACCEPTED: "
		  << (n == 1 ? "the one case holds" : "all " + std::to_string(n) + " cases hold");
	o << " (" << fixed(record.seconds, 1) << " s)\n";
	o << "This run's files: " << emu::escape_controls(record.workdir) << "\n";
	return o.str();
}

} // namespace verify
