/*
 * Holds the one table that gives each fault code its key, its words and its timing flag, and
 * answers all questions about a code from it. Lookups by code go through row(), which indexes the
 * table directly; the lookup by key scans it. A compile-time check ties the table to the enum, so
 * a code added without its row, or out of place, does not build.
 */
#include "fault_code.h"

#include <cstddef>
#include <iterator>

namespace verify {

namespace {

struct Row { // NOLINT(clang-analyzer-optin.performance.Padding): read in this order
	FaultCode code;
	const char *key, *words;
	bool timing;
};

// The position of a row must equal its code's value: wait is the eleventh code, value 10, and so
// is found at rows[10]. The last column alone decides is_timing, whatever the key suggests:
// line_timing has false there, while tone_length, tone, wait and run_length have true. A key is
// also what fault_from_key matches, so renaming one makes text that holds the old key unknown.
constexpr Row rows[] = {
    {FaultCode::run, "run", "the run itself", false},
    {FaultCode::exit_status, "exit_status", "the exit status", false},
    {FaultCode::int23_state, "int23_state", "the Ctrl-C handler's state", false},
    {FaultCode::dos_call, "dos_call", "a DOS service not the program's", false},
    {FaultCode::tone_frequency, "tone_frequency", "the tone's frequency", false},
    {FaultCode::tone_length, "tone_length", "the tone's length", true},
    {FaultCode::tone, "tone", "the recorded sound", true},
    {FaultCode::output, "output", "standard output", false},
    {FaultCode::counter0_status, "counter0_status", "counter 0's status line", false},
    {FaultCode::counter2_status, "counter2_status", "counter 2's status line", false},
    {FaultCode::wait, "wait", "the wait's length", true},
    {FaultCode::speaker_off, "speaker_off", "the speaker's switch-off", false},
    {FaultCode::line_end, "line_end", "a line's end", false},
    {FaultCode::caption, "caption", "a line's caption", false},
    {FaultCode::digits, "digits", "a line's digits", false},
    {FaultCode::line_timing, "line_timing", "when a line was written", false},
    {FaultCode::readback, "readback", "a read-back command", false},
    {FaultCode::sequence, "sequence", "the order of the port accesses", false},
    {FaultCode::access_size, "access_size", "an access's width", false},
    {FaultCode::foreign_port, "foreign_port", "a port outside the program's", false},
    {FaultCode::port_b_reads, "port_b_reads", "how often port B was read", false},
    {FaultCode::port_b_writes, "port_b_writes", "how often port B was written", false},
    {FaultCode::port_b_value, "port_b_value", "a byte written to port B", false},
    {FaultCode::handle, "handle", "the handle written to", false},
    {FaultCode::control_word, "control_word", "a control word", false},
    {FaultCode::startup, "startup", "the start-up", false},
    {FaultCode::count, "count", "counter 2's count", false},
    {FaultCode::after_off, "after_off", "an access after the switch-off", false},
    {FaultCode::wait_ports, "wait_ports", "a port access during the wait", false},
    {FaultCode::dos_during_tone, "dos_during_tone", "a DOS call while the tone sounds", false},
    {FaultCode::run_length, "run_length", "the run's length", true},
    {FaultCode::irq0_not_served, "irq0_not_served", "IRQ 0 raised but not served", false},
    {FaultCode::vectors_left, "vectors_left", "interrupt vectors left changed at the exit", false},
    {FaultCode::writes_without_end, "writes_without_end", "writing without end", false},
    {FaultCode::cpu_fault, "cpu_fault", "a CPU exception left unhandled", false},
    {FaultCode::dos_calls_without_end, "dos_calls_without_end", "calling DOS without end", false},
    {FaultCode::latch_unread, "latch_unread", "a latched status or count left unread", false},
    {FaultCode::stayed_resident, "stayed_resident", "ending by staying resident", false},
    {FaultCode::accesses_without_end, "accesses_without_end", "accessing ports without end", false},
};

/* a row for every code, in the enum's order, so that a code is its row's index */
constexpr bool in_order()
{
	for (size_t i = 0; i < std::size(rows); i++)
		if ((size_t)rows[i].code != i)
			return false;
	// Needed besides the loop, which sees just the rows that exist: with the last row missing, the
	// others would still be in order, but the size would be one short of end_of_codes.
	return (size_t)FaultCode::end_of_codes == std::size(rows);
}
static_assert(in_order(), "one row a fault code, in the enum's order");

const Row &row(FaultCode c)
{
	// Static because row returns a reference, which must stay valid after the call. Its empty
	// strings let callers use key and words without a null check.
	static const Row none{FaultCode::end_of_codes, "", "", false};
	// The cast to size_t makes a negative value huge, so one comparison covers both ends of the
	// range. end_of_codes equals the table's size, fails the test and gets the empty row.
	return (size_t)c < std::size(rows) ? rows[(size_t)c] : none;
}

} // namespace

const char *fault_key(FaultCode c)
{
	return row(c).key;
}

const char *fault_words(FaultCode c)
{
	return row(c).words;
}

bool is_timing(FaultCode c)
{
	return row(c).timing;
}

// Compares whole keys, case included, so "wait" does not match wait_ports. An empty string gives
// nullopt, as no row has an empty key; the key of end_of_codes therefore does not convert back.
std::optional<FaultCode> fault_from_key(const std::string &key)
{
	for (const Row &r : rows)
		if (key == r.key)
			return r.code;
	return std::nullopt;
}

// Declared in verify, beside FaultCode, so that argument-dependent lookup finds it from code in
// other namespaces.
std::ostream &operator<<(std::ostream &o, FaultCode c)
{
	return o << fault_key(c);
}

} // namespace verify
