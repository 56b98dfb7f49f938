/*
 * The report: per counter N a read-back command and one read of its
 * status; the three lines in code page 866 with CR LF, each on a console
 * written right after its read.
 */
#include <algorithm>

#include "cp866.h"
#include "hw/pit.h"
#include "judge_run.h"
#include "words.h"

namespace verify {

namespace {

// Drops each CR wherever it stands, so texts that match afterwards differ in CR bytes alone.
std::string without_cr(std::string s)
{
	s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
	return s;
}

/* Say how the output differs from the lines it must be. */
void judge_text(Run &run, const std::string &got)
{
	const std::vector<std::string> &want = run.want;
	std::string all;

	for (const std::string &w : want)
		all += w;
	if (got == all)
		return;
	std::vector<std::string> lines = split_lines(got);
	// The wording is right and just the CRs are wrong, so this branch gives one line_end fault and
	// no caption or digits fault.
	if (without_cr(got) == without_cr(all)) {
		for (size_t i = 0; i < lines.size(); i++) {
			const std::string &l = lines[i];
			if (l.size() < 2 || l.compare(l.size() - 2, 2, "\r\n")) {
				run.fault(FaultCode::line_end,
					  "line " + std::to_string(i + 1) +
					      " does not end in CR LF (0D 0A)");
				return;
			}
		}
		// Each line does end in CR LF here, so the difference is a surplus CR, as in CR CR LF or
		// inside a line.
		run.fault(FaultCode::line_end, "the line ends hold stray CR bytes");
		return;
	}
	// The loop below indexes lines by want's count, so the two sizes must agree first.
	if (lines.size() != want.size()) {
		run.fault(FaultCode::output, "standard output holds " +
						 emu::count_of((long long)lines.size(), "line") +
						 ", not the three of the report");
		return;
	}
	for (size_t i = 0; i < want.size(); i++) {
		const std::string &l = lines[i], &w = want[i];
		const size_t head = line_head((int)i).size();

		if (l == w)
			continue;
		// compare clamps to a short line's length, so a line shorter than its caption counts as a
		// mismatch and never reaches substr(head), which could throw.
		if (l.compare(0, head, w, 0, head)) {
			run.fault(FaultCode::caption, "line " + std::to_string(i + 1) +
							  " does not start with counter " +
							  std::to_string(i) +
							  "'s caption in code page 866");
			continue;
		}
		std::string digits = without_cr(l.substr(head));
		if (!digits.empty() && digits.back() == '\n')
			digits.pop_back();
		run.fault(FaultCode::digits, "line " + std::to_string(i + 1) + " shows \"" +
						 emu::cp866_to_utf8(digits) + "\", but counter " +
						 std::to_string(i) + "'s status byte read was " +
						 hex((unsigned)run.r.status[i]) + ", that is " +
						 w.substr(head, w.size() - head - 2));
	}
}

/* With every write one byte short and none tried again, the output is the
 * report less the last byte of each write. */
void judge_short_text(Run &run)
{
	std::string all;
	// Where in the full report the next write must continue. It is tested against the size before
	// compare, which throws when started past the end.
	size_t at = 0;
	bool same = true;

	for (const std::string &w : run.want)
		all += w;
	for (const emu::DosCall &d : run.tr.dos) {
		if (d.ah != 0x40 || d.bl != 1)
			continue;
		/* a retried byte's empty write still counts one: past the end */
		same = same && at <= all.size() && all.compare(at, d.out.size(), d.out) == 0;
		// Steps over the byte the write lost: a 36-byte line puts out 35 bytes and moves at by 36.
		at += d.out.size() + 1;
	}
	// Matching pieces are not enough: a report cut off early matches so far, but leaves at short
	// of the end.
	if (!same || at != all.size())
		run.fault(FaultCode::output,
			  "with writes coming up one byte short, standard output is "
			  "not the report less the last byte of each write (a write "
			  "retried, or other text)");
}

/* On a console each line goes out right after its status read. */
void judge_console_timing(Run &run)
{
	for (int n = 0; n < 3; n++) {
		std::string out;
		// A status read at index 9 has 10 accesses up to and including it, so calls with before
		// equal to 10 belong to its line; one made after the next command has 11 and is left out.
		for (const emu::DosCall &d : run.tr.dos)
			if (d.ah == 0x40 && d.before == run.read_at[n] + 1) {
				out += d.out;
				run.report_end = std::max(run.report_end, d.us_end);
			}
		const std::string &want = run.want[n];
		// With short writes the length alone is compared, 35 + 1 against 36, as judge_short_text
		// has already matched the text.
		if (run.short_writes ? out.size() + 1 != want.size() : out != want) {
			run.fault(FaultCode::line_timing,
				  "on a console, line " + std::to_string(n + 1) +
				      " must reach the screen right after counter " +
				      std::to_string(n) +
				      "'s status is read, before the next command");
			return;
		}
	}
}

} // namespace

// Follows three pairs of command and read from run.next, then builds the wanted lines from the
// status bytes the program itself read. Wrong text adds faults but still returns true, so
// judge_wait can go on; false means the port sequence broke.
bool judge_report(Run &run)
{
	for (int n = 0; n < 3 && !run.lost; n++) {
		const uint8_t readback = PM_SEL_READBACK | PM_RB_NO_COUNT | PM_RB_COUNTER(n);
		const emu::PortAccess *cmd = run.expect(
		    PORT_PIT_MODE, true, "the read-back command for counter " + std::to_string(n));
		if (cmd && cmd->value != readback) {
			run.fault(FaultCode::readback,
				  "counter " + std::to_string(n) + "'s status was asked with " +
				      hex(cmd->value) + ", not the read-back command " +
				      hex(readback));
			run.lost = true;
		}
		const emu::PortAccess *st =
		    run.expect(PORT_PIT_COUNTER0 + n, false,
			       "one read of counter " + std::to_string(n) + "'s status");
		if (st) {
			// next already stands past the read just matched, so its index is one back.
			run.read_at[n] = run.next - 1;
			run.r.status.push_back(st->value);
		}
	}
	// What follows uses status[2] and p[read_at[2]], and read_at stays npos for a read that was
	// not found.
	if (run.lost)
		return false;
	if (!status_shows_tone_mode(run.r.status[2]))
		run.fault(FaultCode::counter2_status,
			  "counter 2's status " + hex((unsigned)run.r.status[2]) +
			      " does not show mode 3, low byte then high byte, "
			      "binary (110110 in its low six bits)");
	for (int n = 0; n < 3; n++)
		run.want.push_back(expected_line(n, (uint8_t)run.r.status[n]));

	std::string written;
	for (const emu::DosCall &d : run.tr.dos)
		if (d.ah == 0x40 && d.bl == 1)
			written += d.out;
	// The earliest the report can end; judge_console_timing moves it on to the end of the last
	// line's write.
	run.report_end = run.p[run.read_at[2]].us;
	size_t faults_before = run.r.faults.size();
	if (run.short_writes)
		judge_short_text(run);
	else
		judge_text(run, written);
	// Timing is judged when the text check added no fault, so a wrong line is not blamed a second
	// time for being late.
	if (run.c.console && run.r.faults.size() == faults_before)
		judge_console_timing(run);
	return true;
}

} // namespace verify
