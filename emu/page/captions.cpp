/*
 * Gives each figure its wording through a switch on the enum; the overload for a string key looks
 * the figure up first and falls back to the key itself when there is none.
 */
#include "captions.h"

#include <algorithm>

namespace page {

// The pointer is to a string literal: it stays valid for the whole run and is not to be freed.
const char *figure_caption(verify::Fig fig)
{
	using verify::Fig;
	switch (fig) {
	case Fig::wait_ms:
		return "wait, by the guest's clock";
	case Fig::report_ms:
		return "report (the three lines) took";
	case Fig::speaker_on_ms:
		return "speaker on, by the guest's clock";
	case Fig::counter0_mode:
		return "counter 0's mode";
	case Fig::counter0_reads:
		return "reads of counter 0 in the wait";
	case Fig::counter0_longest_gap_ms:
		return "longest gap between those reads";
	case Fig::counter0_period_ms:
		return "counter 0's reload, every";
	case Fig::irq0_in_wait:
		return "IRQ 0's interrupts in the wait";
	case Fig::irq0_handler_ms:
		return "IRQ 0's handler took, each time";
	case Fig::poll_ms:
		return "the wait's usual poll interval";
	case Fig::wait_late_bound_ms:
		return "the wait may be late by at most";
	case Fig::tone_hz:
		return "tone frequency";
	case Fig::tone_ms:
		return "tone length, from the recording";
	case Fig::baseline_s:
		return "run of a program that exits at once";
	case Fig::baseline_spread_s:
		return "spread of those two runs";
	case Fig::run_length_s:
		return "run, longer than a program that exits at once";
	case Fig::reruns_after_host_stall:
		return "runs again, the host having stalled the emulator";
	// The end marker is listed and there is no default, so a compiler that checks enum switches
	// can point out a new figure without a caption.
	case Fig::end_of_figs:
		break;
	}
	return "";
}

std::string figure_caption(const std::string &key)
{
	if (std::optional<verify::Fig> fig = verify::fig_from_key(key))
		return figure_caption(*fig);
	// A key that names no figure still gets a readable caption: cpu_load becomes "cpu load".
	std::string words = key;
	std::replace(words.begin(), words.end(), '_', ' ');
	return words;
}

} // namespace page
