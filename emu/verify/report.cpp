/* The record of a verification, for people and as JSON. */
#include <cstdio>
#include <sstream>

#include "verify.h"

namespace verify {

namespace {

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
		  << c.setting << "), " << fixed(c.seconds, 1) << " s\n";
		for (const std::string &l : c.lines)
			o << "    | " << l << "\n";
		if (!c.status.empty()) {
			o << "    status bytes read:";
			for (int s : c.status)
				o << " " << hex((unsigned)s);
			o << ", exit status " << c.exit_status << "\n";
		}
		const Figure *f;
		if ((f = c.figure("wait_ms_counter0")))
			o << "    wait " << fixed(f->value, 3) << " ms by counter 0's counts (mode "
			  << c.figure("counter0_mode")->value << ", "
			  << c.figure("counter0_reads")->value << " reads)";
		else if ((f = c.figure("wait_ms_trace_clock")))
			o << "    wait not timed on counter 0";
		if ((f = c.figure("wait_ms_trace_clock")))
			o << "; " << fixed(f->value, 3) << " ms by the trace's clock; report "
			  << fixed(c.figure("report_ms")->value, 3) << " ms\n";
		if ((f = c.figure("tone_hz")))
			o << "    tone " << fixed(f->value, 2) << " Hz for "
			  << fixed(c.figure("tone_ms")->value, 1) << " ms (speaker on "
			  << fixed(c.figure("tone_ms_trace_clock")->value, 1)
			  << " ms by the trace), WAV " << c.wav << "\n";
		if ((f = c.figure("reruns_after_host_stall")))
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
	o << " (" << fixed(record.seconds, 1) << " s)\n";
	return o.str();
}

std::string report_json(const Record &record)
{
	std::ostringstream o;

	o << "{\n  \"program\": " << quote(record.program)
	  << ",\n  \"workdir\": " << quote(record.workdir)
	  << ",\n  \"ok\": " << (record.ok() ? "true" : "false")
	  << ",\n  \"seconds\": " << fixed(record.seconds, 3) << ",\n  \"cases\": [";
	for (size_t i = 0; i < record.cases.size(); i++) {
		const CaseResult &c = record.cases[i];

		o << (i ? "," : "") << "\n    {\n      \"name\": " << quote(c.name)
		  << ",\n      \"emulator\": " << quote(c.emulator)
		  << ",\n      \"setting\": " << quote(c.setting)
		  << ",\n      \"ok\": " << (c.ok() ? "true" : "false")
		  << ",\n      \"ran\": " << (c.ran ? "true" : "false")
		  << ",\n      \"seconds\": " << fixed(c.seconds, 3)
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
			  << fixed(c.figures[j].value, 3);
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
