#include "record.h"

#include "cp866.h"
#include "record_json.h"
#include "whole_file.h"

#include <algorithm>

namespace verify {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

/* A program that writes without end is recorded by its start: the lines,
 * the bytes, those of all the listed writes up to these (each write's own
 * bound is the record library's), the totals beside them. */
const size_t most_lines = 200, most_line_chars = 200, most_output_bytes = 64 << 10,
	     most_listed_write_bytes = 64 << 10;

json case_json(const CaseResult &c)
{
	const CaseInfo *info = find_case(c.name);
	json figures = json::array(), faults = json::array(), attempts = json::array(),
	     events = json::array();

	for (const Figure &f : c.figures)
		figures.push_back(figure_json(f));
	for (const Fault &f : c.faults)
		faults.push_back(fault_json(f));
	for (const Attempt &a : c.attempts)
		attempts.push_back(attempt_json(a));
	size_t budget = most_listed_write_bytes;
	for (const Event &e : c.events)
		events.push_back(event_json(e, budget));
	std::vector<std::string> lines;
	for (size_t i = 0; i < c.lines.size() && i < most_lines; i++)
		lines.push_back(emu::utf8_clip(c.lines[i], most_line_chars));
	/* a run without a port trace has no phases to mark */
	bool traced = c.emulator == Emulator::qemu;

	return {
	    {key::name, c.name},
	    {key::emulator, emulator_name(c.emulator)},
	    {key::setting, c.setting},
	    {key::pc, info ? info->pc : ""},
	    {key::dos, info ? info->dos : ""},
	    {key::stdout_, info ? info->output : ""},
	    {key::counter0, info ? info->counter0 : ""},
	    {key::dir, c.dir},
	    {key::verdict, verdict_name(case_verdict(c))},
	    {key::ran, c.ran},
	    {key::seconds, c.seconds},
	    {key::exit_status, c.exit_status},
	    {key::lines, lines},
	    {key::lines_left_out, c.lines.size() - std::min(c.lines.size(), most_lines)},
	    {key::output_bytes, c.output.size()},
	    {key::output_hex, hex_bytes(c.output.substr(0, most_output_bytes))},
	    {key::status, c.status},
	    {key::figures, figures},
	    {key::faults, faults},
	    {key::wav, c.wav.empty() ? json(nullptr) : json(c.wav)},
	    {key::attempts, attempts},
	    {key::marks, marks_json(c.marks, traced)},
	    {key::events, events},
	    {key::events_left_out, c.events_left_out},
	    {key::polls, polls_json(c.polls)},
	};
}

} // namespace

json record_json(const Record &record)
{
	Verdict v = record.verdict();
	json cases = json::array();

	for (const CaseResult &c : record.cases)
		cases.push_back(case_json(c));
	return {
	    {key::schema, record_schema},    {key::tool, "pitverify"},
	    {key::program, record.program},  {key::program_bytes, record.program_bytes},
	    {key::workdir, record.workdir},  {key::page, record.page},
	    {key::verdict, verdict_name(v)}, {key::exit_code, exit_code(v)},
	    {key::seconds, record.seconds},  {key::cases, cases},
	};
}

bool write_record(const Record &record, const fs::path &file, std::string &error)
{
	std::string text;

	try {
		/* bytes that are not UTF-8 (a path's) as U+FFFD, not an exception */
		text =
		    record_json(record).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
	} catch (const std::exception &e) {
		error = std::string("cannot make the record: ") + e.what();
		return false;
	}
	return emu::write_whole_file(file, text, error);
}

} // namespace verify
