/* The page's HTML: a header for the whole run, then a section a case. */
#include "page.h"
#include "captions.h"
#include "cp866.h"
#include "html.h"
#include "record_json.h"
#include "recording.h"
#include "timeline.h"
#include "whole_file.h"
#include "words.h"

namespace page {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The class names holds, fails and could_not_judge must match what verdict_class returns, or the
// colours are lost. A badge in a case's heading takes its colour from the section around it
// (.holds .verdict); one in the page title or the summary table carries the class itself
// (.verdict.holds).
const char style[] = R"(
body { font: 14px/1.4 "DejaVu Sans", Arial, sans-serif; margin: 24px; color: #1c1c1c;
  background: #fbfbf8; max-width: 1180px; }
h1 { font-size: 22px; margin: 0 0 6px; }
h2 { font-size: 18px; margin: 0 0 8px; }
h3 { font-size: 14px; margin: 14px 0 4px; }
.verdict { display: inline-block; padding: 1px 8px; border-radius: 4px; color: #fff;
  font-weight: bold; letter-spacing: .03em; }
.holds .verdict, .verdict.holds { background: #2e7d32; }
.fails .verdict, .verdict.fails { background: #c62828; }
.could_not_judge .verdict, .verdict.could_not_judge { background: #b26a00; }
section.case { border: 1px solid #d6d6cf; border-left: 6px solid #999; background: #fff;
  padding: 12px 16px; margin: 18px 0; }
section.holds { border-left-color: #2e7d32; }
section.fails { border-left-color: #c62828; }
section.could_not_judge { border-left-color: #b26a00; }
dl.setting { display: grid; grid-template-columns: 140px auto; margin: 0; gap: 2px 12px; }
dl.setting dt { color: #555; }
dl.setting dd { margin: 0; }
pre.lines { background: #10161a; color: #e8f0e8; padding: 8px 10px; margin: 4px 0;
  font: 13px/1.35 "DejaVu Sans Mono", monospace; overflow-x: auto; }
ul.faults { margin: 4px 0; padding-left: 20px; color: #8e1b1b; }
ul.faults code { color: #555; }
p.nofaults { color: #2e7d32; margin: 4px 0; }
table { border-collapse: collapse; }
td, th { padding: 2px 10px 2px 0; text-align: left; vertical-align: top; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
table.cases td, table.cases th { padding-right: 18px; }
.muted { color: #666; }
.sound { display: flex; align-items: center; gap: 16px; flex-wrap: wrap; margin: 6px 0; }
.scroll { overflow-x: auto; }
svg { font: 10px "DejaVu Sans", Arial, sans-serif; background: #fff; }
svg .band0 { fill: #f4f5f0; } svg .band1 { fill: #fff; }
svg .lane { font-size: 11px; fill: #333; }
svg .small { font-size: 9.5px; fill: #555; }
svg .ev line { stroke: #5470a8; } svg .ev text { fill: #1f3a73; }
svg .out line { stroke: #2e7d32; } svg .out text { fill: #1b5e20; font-family: "DejaVu Sans Mono", monospace; }
svg .dos line { stroke: #8d6e63; } svg .dos text { fill: #5d4037; }
svg .mark line { stroke: #999; } svg .mark text { fill: #333; font-weight: bold; }
svg .fault line { stroke: #c62828; } svg .fault text { fill: #c62828; font-weight: bold; }
svg .markline { stroke: #aaa; stroke-dasharray: 3 3; }
svg g text, svg text.summary, svg text.note { paint-order: stroke; stroke: #fff; stroke-width: 3px;
  stroke-linejoin: round; }
svg .ticks { fill: none; stroke-width: 1; }
svg path.ticks.ev { stroke: #5470a8; } svg path.ticks.out { stroke: #2e7d32; }
svg path.ticks.dos { stroke: #8d6e63; } svg path.ticks.mark { stroke: #999; }
svg path.ticks.fault { stroke: #c62828; }
svg text.summary.ev { fill: #1f3a73; } svg text.summary.out { fill: #1b5e20; }
svg text.summary.dos { fill: #5d4037; } svg text.summary.mark { fill: #333; }
svg text.summary.fault { fill: #c62828; }
svg .known rect { fill: #c62828; fill-opacity: .75; } svg .known text { fill: #333; }
svg .gate { stroke: #6a1b9a; fill: none; stroke-width: 1.5; }
svg .spk { stroke: #c62828; fill: none; stroke-width: 1.5; }
svg .polls { fill: #90a4ae; }
svg .wave { stroke: #37474f; fill: none; stroke-width: 1; }
svg .axis, svg .tick { stroke: #333; }
svg .cut { stroke: #777; fill: none; }
svg .squeezed { fill: #000; fill-opacity: .04; }
svg .squeeze { font-style: italic; fill: #555; }
details { margin-top: 8px; }
details table { font-size: 12px; }
)";

/* A verdict the record does not name is none the page can vouch for. */
verify::Verdict verdict_of(const json &j)
{
	return verify::verdict_from_name(str(j, key::verdict))
	    .value_or(verify::Verdict::could_not_judge);
}

std::string verdict_words(verify::Verdict v)
{
	return v == verify::Verdict::holds   ? "HOLDS"
	       : v == verify::Verdict::fails ? "FAILS"
					     : "COULD NOT JUDGE";
}

/* A verdict as a class name. */
std::string verdict_class(verify::Verdict v)
{
	return verify::verdict_name(v);
}

// Makes a name fit for an HTML id and for the link to it: letters, digits, - and _ stay and every
// other byte becomes _, so "wait 3s" gives "wait_3s". The result goes into the markup without esc,
// which this small set of characters allows. Ids stay distinct only while case names differ in
// more than the replaced bytes.
std::string slug(const std::string &name)
{
	std::string s;
	for (char c : name)
		s += std::isalnum((unsigned char)c) || c == '-' || c == '_' ? c : '_';
	return s.empty() ? "case" : s;
}

/* A relative link to a file, its bytes outside the safe few escaped. */
std::string href(const fs::path &file, const fs::path &dir)
{
	// lexically_relative compares the paths part by part as written, so both are normalised first:
	// /a/b/../c.wav seen from /a gives c.wav. It returns an empty path when there is no relative
	// form, such as between an absolute and a relative path; the link then uses the file's path as
	// given.
	fs::path rel = file.lexically_normal().lexically_relative(dir.lexically_normal());
	std::string s, r = (rel.empty() ? file : rel).generic_string();
	for (unsigned char c : r) {
		if (std::isalnum(c) || std::strchr("-._~/", c)) {
			s += (char)c;
		} else {
			// A percent sign, two hex digits and the terminator fill b exactly. Reading the bytes
			// as unsigned keeps those from 0x80 up at two digits; a space becomes %20, and a UTF-8
			// letter one such group for each of its bytes.
			char b[4];
			std::snprintf(b, sizeof b, "%%%02X", c);
			s += b;
		}
	}
	return s;
}

/* Figures: [{key, value, unit}]. */
std::string figures_table(const json &c)
{
	struct F {
		std::string key, unit;
		double value;
	};
	std::vector<F> fs_;
	// Entries without a numeric value are dropped here, so the check below also catches a list
	// that holds nothing usable.
	for (const json &f : list(c, key::figures))
		if (f.is_object() && f.contains("value") && f["value"].is_number())
			fs_.push_back(
			    {str(f, key::figure), str(f, key::unit), f["value"].get<double>()});
	if (fs_.empty())
		return "<p class=\"muted\">No figures.</p>\n";
	std::string s = "<table class=\"figures\">\n";
	for (const F &f : fs_) {
		// Milliseconds keep three decimals, down to the microsecond, and hertz two. Other units
		// show none for a whole value and three otherwise: 18 prints as 18, and 0.25 as 0.250.
		int decimals = f.unit == "ms"		     ? 3
			       : f.unit == "Hz"		     ? 2
			       : f.value == (int64_t)f.value ? 0
							     : 3;
		/* without a recording, the emulator told the tone */
		const std::string caption =
		    f.key == "tone_ms" && str(c, key::wav).empty()
			? "tone length, as " + str(c, key::emulator, "the emulator") + " told it"
			: figure_caption(f.key);
		s += "<tr><td>" + esc(caption) + "</td><td class=\"n\">" + num(f.value, decimals) +
		     "</td><td>" + esc(f.unit) + "</td></tr>\n";
	}
	return s + "</table>\n";
}

std::string events_table(const json &c)
{
	const json &ev = list(c, key::events);
	if (ev.empty())
		return "";
	const size_t most = 500; /* past that, a table nobody reads */
	// The summary gives the full count even when the rows are cut: 1200 events read "1200 events,
	// in words (the first 500)".
	std::string s = "<details><summary>" + emu::count_of((long long)ev.size(), "event") +
			", in words" +
			(ev.size() > most ? " (the first " + std::to_string(most) + ")" : "") +
			"</summary>\n<table>\n";
	for (size_t i = 0; i < ev.size() && i < most; i++) {
		const json &e = ev[i];
		std::string what = str(e, key::meaning);
		// A port access is worded from its fields, with the record's meaning after it if there is
		// one: value 54 written to port 67 reads "write 0x36 to port 0x43". The value is masked to
		// a byte; the port is not, and its two digits are a minimum, so 0x3F8 prints in full.
		if (event_kind(e) == verify::EventKind::port) {
			char b[64];
			std::snprintf(b, sizeof b, "%s 0x%02X %s port 0x%02X",
				      flag(e, key::write) ? "write" : "read",
				      (unsigned)integer(e, key::value, 0) & 0xff,
				      flag(e, key::write) ? "to" : "from",
				      (unsigned)integer(e, key::port, 0));
			what = what.empty() ? std::string(b)
					    : std::string(b).append(": ").append(what);
		} else if (!str(e, key::text).empty()) {
			// The event's text is clipped so that one long write does not swell the table.
			what += ": ";
			what += emu::utf8_clip(str(e, key::text), 200);
		}
		// Times are whole microseconds in the record: 1234567 shows as 1234.567 ms.
		s += "<tr><td class=\"n\">" + num(integer(e, key::us, 0) / 1000.0, 3) +
		     " ms</td><td>" + esc(str(e, key::kind)) + "</td><td>" + esc(what) +
		     "</td></tr>\n";
	}
	return s + "</table></details>\n";
}

/* The heading: verdict, name, PC, the run's time. */
std::string heading(const json &c, const std::string &id, verify::Verdict v)
{
	// Opens the section element that case_section closes. The id must already be a slug, since it
	// is not escaped here.
	return "<section class=\"case " + verdict_class(v) + "\" id=\"case-" + id +
	       "\">\n<h2><span class=\"verdict\">" + verdict_words(v) + "</span> " +
	       esc(str(c, key::name, "case")) + " <small class=\"muted\">" +
	       esc(str(c, key::emulator)) + ", " + num(real(c, key::seconds), 1) +
	       " s</small></h2>\n";
}

/* What the case sets up, and the exit status. */
std::string setting_list(const json &c)
{
	std::string s = "<dl class=\"setting\">";
	const struct {
		verify::key::Key key;
		const char *words;
	} setting[] = {{key::setting, "setting"},
		       {key::pc, "PC"},
		       {key::dos, "DOS"},
		       {key::stdout_, "standard output"},
		       {key::counter0, "counter 0"}};
	// Rows come in the order of the table above, and a field that is missing, empty or not a
	// string leaves no row.
	for (auto f : setting)
		if (!str(c, f.key).empty())
			s += "<dt>" + std::string(f.words) + "</dt><dd>" + esc(str(c, f.key)) +
			     "</dd>";
	// A missing status reads as -1, so the test below is for negative values; 0 is a real status
	// and is shown.
	int64_t status = integer(c, key::exit_status);
	return s + "<dt>exit status</dt><dd>" +
	       (status < 0 ? std::string("none (the program did not exit)")
			   : std::to_string(status)) +
	       "</dd></dl>\n";
}

std::string faults_list(const json &c)
{
	const json &faults = list(c, key::faults);
	if (faults.empty())
		return "<h3>Faults</h3>\n<p class=\"nofaults\">None.</p>\n";
	std::string s = "<h3>Faults</h3>\n<ul class=\"faults\">\n";
	for (const json &f : faults) {
		/* the code's words as its tooltip, for a code this reader knows */
		const std::optional<verify::FaultCode> known = fault_code(f);
		// A code that is not known loses only its tooltip; the fault's text and its code still
		// show.
		s += (known ? "<li title=\"" + esc(verify::fault_words(*known)) + "\">"
			    : std::string("<li>")) +
		     esc(str(f, key::text)) + " <code>" + esc(str(f, key::code)) + "</code></li>\n";
	}
	return s + "</ul>\n";
}

/* The lines as the program wrote them, and the status bytes they show. */
std::string output_section(const json &c)
{
	std::string s = "<h3>Standard output</h3>\n";
	const int64_t bytes = integer(c, key::output_bytes, 0);
	if (list(c, key::lines).empty() && bytes > 0) { /* written, but kept as no lines */
		s += "<p class=\"muted\">" + emu::count_of(bytes, "byte") +
		     " were written; the record keeps none of them as lines.</p>\n";
	} else if (list(c, key::lines).empty()) {
		s += "<p class=\"muted\">Nothing was written.</p>\n";
	} else {
		s += "<pre class=\"lines\">";
		// An entry that is not a string becomes a blank line, so the lines after it keep their
		// places.
		for (const json &l : list(c, key::lines))
			s += (l.is_string() ? esc(l.get<std::string>()) : "") + "\n";
		s += "</pre>\n";
	}
	// The default of 0 makes a missing field mean that no lines were left out. The second read
	// needs no default, as the field is known to exist by then.
	if (integer(c, key::lines_left_out, 0) > 0)
		s += "<p class=\"muted\">... and " +
		     emu::count_of(integer(c, key::lines_left_out), "more line", "more lines") +
		     ", not kept in the record.</p>\n";
	const json &st = list(c, key::status);
	if (!st.empty()) {
		s += "<p class=\"muted\">status bytes read from counters 0-2:";
		for (const json &b : st)
			if (b.is_number()) {
				char h[8];
				// The mask holds the number to two digits, so a space, 0x, the digits and the
				// terminator take 6 of the 8 bytes.
				std::snprintf(h, sizeof h, " 0x%02X", b.get<unsigned>() & 0xff);
				s += h;
			}
		s += "</p>\n";
	}
	return s;
}

/* A length in ms, and in seconds as the player shows it. */
std::string length(double ms)
{
	/* the player counts whole seconds: 3.99 s shows as 0:03 */
	return num(ms, 1) + " ms (" + num(ms / 1000, 2) + " s; the player counts whole seconds)";
}

/* The player and what was measured: the tone in the recording, and how
 * long the speaker was on by the PC's clock, which the recording's own
 * clock need not match. */
std::string sound_section(const json &c, const Recording &rec, const std::string &id,
			  const fs::path &dir)
{
	std::string s = "<h3>Sound</h3>\n<div class=\"sound\">";
	const std::string wav = str(c, key::wav);
	const json *hz = figure(c, verify::Fig::tone_hz), *ms = figure(c, verify::Fig::tone_ms),
		   *on = figure(c, verify::Fig::speaker_on_ms);
	// Filled by rec.range over the whole recording. Equal values count as silence, so a flat line
	// at any level gets no player.
	int lo = 0, hi = 0;
	// The order of these tests matters. The first two deal with a case that names no recording,
	// told by the emulator or not; the next rule out one that could not be read, one with no
	// samples and one that is flat. Only what is left gets a player and a drawing of its periods.
	if (wav.empty() && hz && ms) {
		s += "<span>No recording on this PC; as " + esc(str(c, key::emulator, "it")) +
		     " told it, the speaker played " + num(hz->get<double>(), 2) + " Hz for " +
		     num(ms->get<double>(), 1) + " ms.</span>";
	} else if (wav.empty()) {
		s += "<span class=\"muted\">No recording of the speaker on this PC.</span>";
	} else if (!rec.read) {
		s += "<span class=\"muted\">" + esc(rec.error) + "</span>";
	} else if (rec.samples.empty()) {
		s += "<span class=\"muted\">The speaker never sounded: its recording holds "
		     "nothing.</span>";
	} else if (!rec.range(0, rec.ms(), lo, hi) || lo == hi) {
		s += "<span class=\"muted\">The recording holds no sound: " +
		     num(rec.ms() / 1000, 2) + " s of silence.</span>";
	} else {
		// href leaves no quote or markup character in the path, so the attribute needs no further
		// escaping.
		s += "<audio id=\"audio-" + id + "\" controls preload=\"metadata\" src=\"" +
		     href(wav, dir) + "\"></audio><span>";
		// The record's own figures come first, so that the page agrees with the verdict's numbers;
		// the tone found in rec stands in only when the record has no frequency. The record's
		// length is added only if it has one.
		if (hz)
			s += "measured in the recording: " + num(hz->get<double>(), 2) + " Hz" +
			     (ms ? " for " + length(ms->get<double>()) : "");
		else if (rec.tone_hz > 0)
			s += "in the recording: " + num(rec.tone_hz, 2) + " Hz for " +
			     length(rec.tone_ms);
		else
			s += "no tone measured";
		if (on)
			s += "; the speaker was on for " + num(on->get<double>(), 1) +
			     " ms by the PC's clock";
		s += "</span>" + periods_svg(rec, "periods-" + id);
	}
	return s + "</div>\n";
}

// With one attempt or none there is no table; a case that was run again lists each try with its
// length, outcome and reason.
std::string attempts_table(const json &c)
{
	const json &att = list(c, key::attempts);
	if (att.size() < 2)
		return "";
	std::string s = "<h3>Attempts</h3>\n<table>";
	for (const json &a : att)
		s += "<tr><td class=\"n\">" + num(real(a, key::seconds), 1) + " s</td><td>" +
		     esc(str(a, key::outcome)) + "</td><td>" + esc(str(a, key::reason)) +
		     "</td></tr>";
	return s + "</table>\n";
}

// Puts one case's section together in the order it is read on the page. The recording is read once
// and shared by the timeline and the sound section. The slug is also made once: with the prefixes
// case-, timeline-, audio- and periods- it gives each element an id of its own within the section.
std::string case_section(const json &c, const fs::path &dir)
{
	const std::string id = slug(str(c, key::name, "case")), wav = str(c, key::wav);
	Recording rec;
	// read_recording is called only for a case that names a file; otherwise rec stays unread and
	// carries a reason in error, as a failed read would.
	if (!wav.empty())
		rec = read_recording(wav);
	else
		rec.error = "no recording on this PC";
	return heading(c, id, verdict_of(c)) + setting_list(c) + faults_list(c) +
	       output_section(c) + "<h3>Figures</h3>\n" + figures_table(c) +
	       "<h3>Timeline</h3>\n<div class=\"scroll\">" +
	       timeline_svg(c, rec, "timeline-" + id) + "</div>\n" +
	       sound_section(c, rec, id, dir) + attempts_table(c) + events_table(c) +
	       "</section>\n";
}

} // namespace

// Builds the whole page as one string: the head with its style, a line about the run, a table of
// the cases, then their sections in the same order. dir is the folder the page will lie in, and
// the links to recordings are made relative to it.
std::string render_page(const json &record, const fs::path &dir)
{
	std::string program = str(record, key::program, "(unnamed program)");
	// The heading shows only the last part of the path; the full path follows in the line below
	// it.
	std::string title = fs::path(program).filename().string();
	const verify::Verdict v = verdict_of(record);
	const json &cases = list(record, key::cases);
	// The policy lets in inline styles and media from the page's own origin and nothing else. A
	// script, an image file or an outside style sheet added to the page would not load until the
	// policy names it.
	std::string s =
	    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
	    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
	    "style-src 'unsafe-inline'; media-src 'self'\">\n<title>" +
	    esc(title) + ": " + verdict_words(v) + "</title>\n<style>" + style +
	    "</style></head>\n<body>\n<h1>" + esc(title) + " <span class=\"verdict " +
	    verdict_class(v) + "\">" + verdict_words(v) + "</span></h1>\n<p class=\"muted\">" +
	    esc(program);
	// Here and for the exit code -1 stands for a missing field, so a size of 0 bytes or an exit
	// code of 0 is still shown.
	if (integer(record, key::program_bytes) >= 0)
		s += ", " + std::to_string(integer(record, key::program_bytes)) + " bytes";
	s += "; " + emu::count_of((long long)cases.size(), "case") + " in " +
	     num(real(record, key::seconds), 1) + " s";
	if (integer(record, key::exit_code) >= 0)
		s +=
		    "; the verifier's exit code " + std::to_string(integer(record, key::exit_code));
	s += "</p>\n<table class=\"cases\"><tr><th>case</th><th>PC</th><th>verdict</th>"
	     "<th>faults</th></tr>\n";
	for (const json &c : cases) {
		const verify::Verdict cv = verdict_of(c);
		// The link has to equal the id that heading writes. Both come from slug, and a case
		// without a name ends up as "case" on either side.
		s += "<tr><td><a href=\"#case-" + slug(str(c, key::name)) + "\">" +
		     esc(str(c, key::name)) + "</a></td><td>" + esc(str(c, key::emulator)) +
		     "</td><td><span class=\"verdict " + verdict_class(cv) + "\">" +
		     verdict_words(cv) + "</span></td><td>" +
		     /* a case not judged has faults of the run, not the program's */
		     (cv == verify::Verdict::could_not_judge
			  ? std::string("not judged")
			  : std::to_string(list(c, key::faults).size())) +
		     "</td></tr>\n";
	}
	s += "</table>\n";
	for (const json &c : cases)
		s += case_section(c, dir);
	return s + "</body></html>\n";
}

} // namespace page

// Checks the record, renders it in memory and only then writes, so a record that cannot be
// rendered leaves an older page as it was. Each failure returns false with its reason in error.
bool write_page(const nlohmann::json &record, const std::filesystem::path &html, std::string &error)
{
	std::string text, why;
	if (!verify::is_record(record, why)) {
		error = "cannot render the record: " + why;
		return false;
	}
	// JSON conversions and std::filesystem::absolute report failure by throwing; caught here, that
	// reaches the caller the same way as the other failures.
	try {
		// The path is made absolute first because the parent of a bare "page.html" is empty, which
		// would leave the links no folder to be relative to.
		text = page::render_page(record, std::filesystem::absolute(html).parent_path());
	} catch (const std::exception &e) { /* a record of the wrong shape */
		error = std::string("cannot render the record: ") + e.what();
		return false;
	}
	return emu::write_whole_file(html, text, error);
}
