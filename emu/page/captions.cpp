#include "captions.h"

#include <algorithm>

namespace page {

std::string figure_caption(const std::string &key)
{
	static const struct {
		const char *key, *caption;
	} captions[] = {
	    {"wait_ms", "wait, by the guest's clock"},
	    {"report_ms", "report (the three lines) took"},
	    {"tone_hz", "tone frequency"},
	    {"tone_ms", "tone length, from the recording"},
	    {"speaker_on_ms", "speaker on, by the guest's clock"},
	    {"counter0_mode", "counter 0's mode"},
	    {"counter0_period_ms", "counter 0's reload, every"},
	    {"irq0_in_wait", "IRQ 0's interrupts in the wait"},
	    {"irq0_handler_ms", "IRQ 0's handler took, each time"},
	    {"poll_ms", "the wait's usual poll interval"},
	    {"wait_late_bound_ms", "the wait may be late by at most"},
	    {"counter0_reads", "reads of counter 0 in the wait"},
	    {"counter0_longest_gap_ms", "longest gap between those reads"},
	    {"run_length_s", "run, longer than a program that exits at once"},
	    {"baseline_s", "run of a program that exits at once"},
	    {"baseline_spread_s", "spread of those two runs"},
	    {"reruns_after_host_stall", "runs again, the host having stalled the emulator"},
	};
	for (auto c : captions)
		if (key == c.key)
			return c.caption;
	std::string words = key;
	std::replace(words.begin(), words.end(), '_', ' ');
	return words;
}

} // namespace page
