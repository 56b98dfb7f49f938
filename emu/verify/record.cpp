#include "record.h"

#include "cp866.h"
#include "whole_file.h"

#include <algorithm>
#include <cmath>

namespace verify {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

/* A program that writes without end is recorded by its start: the lines,
 * the bytes, each write's bytes and those of all the listed writes up to
 * these, the totals beside them. */
const size_t most_lines = 200, most_line_chars = 200, most_output_bytes = 64 << 10,
	     most_write_bytes = 512, most_listed_write_bytes = 64 << 10;

std::string hex_bytes(const std::string &bytes)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string h;

	for (unsigned char b : bytes) {
		h += digits[b >> 4];
		h += digits[b & 15];
	}
	return h;
}

/* A whole number as a JSON integer (a count, a mode), others as they are. */
json number(double v)
{
	if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 9e15)
		return (int64_t)v;
	return v;
}

/* `budget`: how many of a write's bytes the case's record has left */
json event_json(const Event &e, size_t &budget)
{
	json j = {{"us", e.us}};
	if (e.kind == "dos") {
		j["us_end"] = e.us_end;
		j["kind"] = e.kind;
		j["ah"] = e.ah;
		const std::string kept = e.bytes.substr(0, std::min(most_write_bytes, budget));
		budget -= kept.size();
		j["bytes"] = e.bytes.size();
		j["bytes_hex"] = hex_bytes(kept);
		j["text"] = emu::cp866_to_utf8(kept, true);
	} else {
		j["kind"] = e.kind;
		if (e.kind == "port") {
			j["port"] = e.port;
			j["value"] = e.value;
			j["write"] = e.write;
		}
	}
	j["meaning"] = e.meaning;
	return j;
}

json case_json(const CaseResult &c)
{
	const CaseInfo *info = find_case(c.name);
	json figures = json::array(), faults = json::array(), attempts = json::array(),
	     events = json::array();

	for (const Figure &f : c.figures)
		figures.push_back({{"key", fig_key(f.fig)},
				   {"value", number(f.value)},
				   {"unit", fig_unit(f.fig)}});
	for (const Fault &f : c.faults)
		faults.push_back(f.us >= 0 ? json{{"code", f.code}, {"text", f.text}, {"us", f.us}}
					   : json{{"code", f.code}, {"text", f.text}});
	for (const Attempt &a : c.attempts)
		attempts.push_back({{"seconds", a.seconds},
				    {"outcome", verdict_name(a.verdict)},
				    {"reason", a.reason}});
	size_t budget = most_listed_write_bytes;
	for (const Event &e : c.events)
		events.push_back(event_json(e, budget));
	std::vector<std::string> lines;
	for (size_t i = 0; i < c.lines.size() && i < most_lines; i++)
		lines.push_back(emu::utf8_clip(c.lines[i], most_line_chars));
	const Marks &m = c.marks;
	const Polls &p = c.polls;
	bool traced = c.emulator == Emulator::qemu;

	return {
	    {"name", c.name},
	    {"emulator", emulator_name(c.emulator)},
	    {"setting", c.setting},
	    {"pc", info ? info->pc : ""},
	    {"dos", info ? info->dos : ""},
	    {"stdout", info ? info->output : ""},
	    {"counter0", info ? info->counter0 : ""},
	    {"dir", c.dir},
	    {"verdict", verdict_name(case_verdict(c))},
	    {"ran", c.ran},
	    {"seconds", c.seconds},
	    {"exit_status", c.exit_status},
	    {"lines", lines},
	    {"lines_left_out", c.lines.size() - std::min(c.lines.size(), most_lines)},
	    {"output_bytes", c.output.size()},
	    {"output_hex", hex_bytes(c.output.substr(0, most_output_bytes))},
	    {"status", c.status},
	    {"figures", figures},
	    {"faults", faults},
	    {"wav", c.wav.empty() ? json(nullptr) : json(c.wav)},
	    {"attempts", attempts},
	    /* a run without a port trace has no phases to mark */
	    {"marks",
	     {{"start_us", traced ? m.start_us : -1},
	      {"tone_on_us", m.tone_on_us},
	      {"report_end_us", m.report_end_us},
	      {"tone_off_us", m.tone_off_us},
	      {"exit_us", m.exit_us}}},
	    {"events", events},
	    {"events_left_out", c.events_left_out},
	    {"polls",
	     {{"count", p.count},
	      {"first_us", p.first_us},
	      {"last_us", p.last_us},
	      {"longest_gap_us", p.longest_gap_us},
	      {"bucket_us", p.bucket_us},
	      {"buckets", p.buckets}}},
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
	    {"schema", record_schema},	  {"tool", "pitverify"},
	    {"program", record.program},  {"program_bytes", record.program_bytes},
	    {"workdir", record.workdir},  {"page", record.page},
	    {"verdict", verdict_name(v)}, {"exit_code", exit_code(v)},
	    {"seconds", record.seconds},  {"cases", cases},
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
