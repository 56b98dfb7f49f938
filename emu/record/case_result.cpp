/*
 * Turns the verifier's enums into fixed words and back, and looks up and stores entries in a
 * CaseResult's lists. Names are found by using an enum value as an index into a constant table, so
 * row order matters; the reverse lookups compare strings from the first row on and give nullopt
 * when none matches. The figure list holds one entry per figure as long as it is filled through
 * set.
 */
#include "case_result.h"

#include <cstddef>
#include <iterator>

namespace verify {

namespace {

constexpr struct {
	Fig fig;
	const char *key, *unit;
} fig_names[] = {
    {Fig::wait_ms, "wait_ms", "ms"},
    {Fig::report_ms, "report_ms", "ms"},
    {Fig::speaker_on_ms, "speaker_on_ms", "ms"},
    {Fig::counter0_mode, "counter0_mode", ""},
    {Fig::counter0_reads, "counter0_reads", ""},
    {Fig::counter0_longest_gap_ms, "counter0_longest_gap_ms", "ms"},
    {Fig::counter0_period_ms, "counter0_period_ms", "ms"},
    {Fig::irq0_in_wait, "irq0_in_wait", ""},
    {Fig::irq0_handler_ms, "irq0_handler_ms", "ms"},
    {Fig::poll_ms, "poll_ms", "ms"},
    {Fig::wait_late_bound_ms, "wait_late_bound_ms", "ms"},
    {Fig::tone_hz, "tone_hz", "Hz"},
    {Fig::tone_ms, "tone_ms", "ms"},
    {Fig::baseline_s, "baseline_s", "s"},
    {Fig::baseline_spread_s, "baseline_spread_s", "s"},
    {Fig::run_length_s, "run_length_s", "s"},
    {Fig::reruns_after_host_stall, "reruns_after_host_stall", ""},
};

/* a row for every figure, in the enum's order */
constexpr bool figs_in_order()
{
	for (size_t i = 0; i < std::size(fig_names); i++)
		if ((size_t)fig_names[i].fig != i)
			return false;
	// The loop passes a table that lacks its last rows; this comparison catches that, since
	// end_of_figs equals the number of figures before it.
	return (size_t)Fig::end_of_figs == std::size(fig_names);
}
static_assert(figs_in_order(), "one row a figure, in the enum's order");

// Indexed by the enum's value with no compile-time check, so a change to Verdict or EventKind
// needs the same change here, in the same place.
const char *const verdict_names[] = {"holds", "fails", "could_not_judge"};
const char *const event_kind_names[] = {"port", "dos", "mark"};

} // namespace

/* the table is in the enum's order, so a figure is its row's index */
const char *fig_key(Fig f)
{
	return (size_t)f < std::size(fig_names) ? fig_names[(size_t)f].key : "";
}

const char *fig_unit(Fig f)
{
	return (size_t)f < std::size(fig_names) ? fig_names[(size_t)f].unit : "";
}

std::optional<Fig> fig_from_key(const std::string &key)
{
	for (const auto &n : fig_names)
		if (key == n.key)
			return n.fig;
	return std::nullopt;
}

const char *verdict_name(Verdict v)
{
	return verdict_names[(int)v];
}

std::optional<Verdict> verdict_from_name(const std::string &name)
{
	for (Verdict v : {Verdict::holds, Verdict::fails, Verdict::could_not_judge})
		if (name == verdict_name(v))
			return v;
	return std::nullopt;
}

const char *emulator_name(Emulator e)
{
	switch (e) {
	case Emulator::qemu:
		return "QEMU";
	case Emulator::dosbox:
		return "DOSBox";
	case Emulator::bochs:
		return "Bochs";
	// No default label, so a compiler can warn when a new Emulator has no case.
	case Emulator::none:
		break;
	}
	return "";
}

const char *event_kind_name(EventKind k)
{
	return event_kind_names[(int)k];
}

std::optional<EventKind> event_kind_from_name(const std::string &name)
{
	for (EventKind k : {EventKind::port, EventKind::dos, EventKind::mark})
		if (name == event_kind_name(k))
			return k;
	return std::nullopt;
}

bool CaseResult::has(FaultCode code) const
{
	for (const Fault &f : faults)
		if (f.code == code)
			return true;
	return false;
}

// The pointer leads into figures, so a later set that appends can leave it dangling.
const Figure *CaseResult::figure(Fig f) const
{
	for (const Figure &x : figures)
		if (x.fig == f)
			return &x;
	return nullptr;
}

// Setting a figure again overwrites it in place: tone_hz set to 440, then to 441, leaves one
// entry, 441.
void CaseResult::set(Fig f, double value)
{
	for (Figure &x : figures)
		if (x.fig == f) {
			x.value = value;
			return;
		}
	figures.push_back({f, value});
}

} // namespace verify
