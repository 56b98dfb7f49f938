/* The record of a verification, for people and as JSON. */
#include <cstdio>
#include <sstream>

#include "verify.h"

namespace verify {

namespace {

std::string fmt(double v, int decimals)
{
	char b[32];

	std::snprintf(b, sizeof(b), "%.*f", decimals, v);
	return b;
}

const Figure *find(const CaseResult &c, const std::string &key)
{
	for (const Figure &f : c.figures)
		if (f.key == key)
			return &f;
	return nullptr;
}

std::string quote(const std::string &s)
{
	std::string q = "\"";

	for (unsigned char ch : s) {
		if (ch == '"' || ch == '\\') {
			q += '\\';
			q += (char)ch;
		} else if (ch < 0x20) {
			char b[8];
			std::snprintf(b, sizeof(b), "\\u%04x", ch);
			q += b;
		} else {
			q += (char)ch;
		}
	}
	return q + "\"";
}

} // namespace

std::string report_text(const Record &record)
{
	std::ostringstream o;
	int failed = 0;

	o << "PITDEMO verification of " << record.program << "\n";
	for (const CaseResult &c : record.cases) {
		o << "\n"
		  << (c.ok() ? "PASS " : "FAIL ") << c.name << " (" << c.emulator << ": "
		  << c.setting << "), " << fmt(c.seconds, 1) << " s\n";
		for (const std::string &l : c.lines)
			o << "    | " << l << "\n";
		if (!c.status.empty()) {
			o << "    status bytes read:";
			for (int s : c.status) {
				char b[8];
				std::snprintf(b, sizeof(b), " 0x%02X", s);
				o << b;
			}
			o << ", exit status " << c.exit_status << "\n";
		}
		const Figure *f;
		if ((f = find(c, "wait_ms_counter0")))
			o << "    wait " << fmt(f->value, 3) << " ms by counter 0's counts (mode "
			  << find(c, "counter0_mode")->value << ", "
			  << find(c, "counter0_reads")->value << " reads)";
		else if ((f = find(c, "wait_ms_trace_clock")))
			o << "    wait not timed on counter 0";
		if ((f = find(c, "wait_ms_trace_clock")))
			o << "; " << fmt(f->value, 3) << " ms by the trace's clock; report "
			  << fmt(find(c, "report_ms")->value, 3) << " ms\n";
		if ((f = find(c, "tone_hz")))
			o << "    tone " << fmt(f->value, 2) << " Hz for "
			  << fmt(find(c, "tone_ms")->value, 1) << " ms (speaker on "
			  << fmt(find(c, "tone_ms_trace_clock")->value, 1)
			  << " ms by the trace), WAV " << c.wav << "\n";
		if ((f = find(c, "reruns_after_host_stall")))
			o << "    run again " << f->value
			  << " time(s): the host stalled the emulator, which upsets its clock\n";
		for (const Fault &x : c.faults)
			o << "    FAULT [" << x.code << "] " << x.text << "\n";
		failed += !c.ok();
	}
	o << "\n";
	if (failed)
		o << "REJECTED: " << failed << " of " << record.cases.size() << " cases fail";
	else
		o << "ACCEPTED: "
		  << (record.cases.size() == 1
			  ? "the one case holds"
			  : "all " + std::to_string(record.cases.size()) + " cases hold");
	o << " (" << fmt(record.seconds, 1) << " s)\n";
	return o.str();
}

std::string report_json(const Record &record)
{
	std::ostringstream o;

	o << "{\n  \"program\": " << quote(record.program)
	  << ",\n  \"workdir\": " << quote(record.workdir)
	  << ",\n  \"ok\": " << (record.ok() ? "true" : "false")
	  << ",\n  \"seconds\": " << fmt(record.seconds, 3) << ",\n  \"cases\": [";
	for (size_t i = 0; i < record.cases.size(); i++) {
		const CaseResult &c = record.cases[i];

		o << (i ? "," : "") << "\n    {\n      \"name\": " << quote(c.name)
		  << ",\n      \"emulator\": " << quote(c.emulator)
		  << ",\n      \"setting\": " << quote(c.setting)
		  << ",\n      \"ok\": " << (c.ok() ? "true" : "false")
		  << ",\n      \"ran\": " << (c.ran ? "true" : "false")
		  << ",\n      \"seconds\": " << fmt(c.seconds, 3)
		  << ",\n      \"exit_status\": " << c.exit_status << ",\n      \"lines\": [";
		for (size_t j = 0; j < c.lines.size(); j++)
			o << (j ? ", " : "") << quote(c.lines[j]);
		o << "],\n      \"output_hex\": \"";
		for (unsigned char ch : c.output) {
			char b[4];
			std::snprintf(b, sizeof(b), "%02x", ch);
			o << b;
		}
		o << "\",\n      \"status_bytes\": [";
		for (size_t j = 0; j < c.status.size(); j++)
			o << (j ? ", " : "") << c.status[j];
		o << "],\n      \"figures\": {";
		for (size_t j = 0; j < c.figures.size(); j++)
			o << (j ? ", " : "") << quote(c.figures[j].key) << ": "
			  << fmt(c.figures[j].value, 3);
		o << "},\n      \"wav\": " << quote(c.wav) << ",\n      \"timeline\": [";
		for (size_t j = 0; j < c.timeline.size(); j++)
			o << (j ? "," : "") << "\n        " << quote(c.timeline[j]);
		o << (c.timeline.empty() ? "" : "\n      ") << "],\n      \"faults\": [";
		for (size_t j = 0; j < c.faults.size(); j++)
			o << (j ? "," : "") << "\n        {\"code\": " << quote(c.faults[j].code)
			  << ", \"text\": " << quote(c.faults[j].text) << "}";
		o << (c.faults.empty() ? "" : "\n      ") << "]\n    }";
	}
	o << "\n  ]\n}\n";
	return o.str();
}

} // namespace verify
