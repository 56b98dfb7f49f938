/*
 * The timeline picture. Lanes from the top: the moments (start, tone on,
 * report done, tone off, exit, and each fault where it happened), commands
 * to port 0x43, the counters' own ports, port B's two bits, standard
 * output, the other DOS calls, other ports, the polls of counter 0 and the
 * speaker's recording; then the axis. Labels that would overlap go on rows
 * of their own, each with a leader to its moment, and each stays within
 * its part of the axis.
 */
#include <algorithm>
#include <cmath>

#include "captions.h"
#include "cp866.h"
#include "html.h"
#include "picture.h"
#include "svg.h"
#include "timeline.h"
#include "words.h"

namespace page {

namespace {

using nlohmann::json;

/* The wait's own polls, drawn as their density, not one by one. */
bool is_poll(const json &e, const json &pl)
{
	const int64_t first = integer(pl, key::first_us), last = integer(pl, key::last_us);
	const double us = (double)integer(e, key::us, 0);
	const int port = (int)integer(e, key::port);
	return event_kind(e) == verify::EventKind::port && first >= 0 && us > first && us < last &&
	       (port == 0x40 || port == 0x43);
}

/* A port access in words, for its tooltip. */
std::string port_tip(const json &e)
{
	const int port = (int)integer(e, key::port), v = (int)integer(e, key::value);
	const bool w = flag(e, key::write);
	const std::string meaning = str(e, key::meaning);
	return ms((double)integer(e, key::us, 0)) + ": " + (w ? "write " : "read ") + hex(v) +
	       (w ? " to port " : " from port ") + hex(port) +
	       (meaning.empty() ? "" : ": " + meaning);
}

/* The ports' accesses for which keep(port, write) holds, labelled by text(e). */
template <class Keep, class Text>
std::vector<Label> port_labels(const json &c, const json &pl, Keep keep, Text text)
{
	std::vector<Label> ls;
	for (const json &e : list(c, key::events))
		if (event_kind(e) == verify::EventKind::port && !is_poll(e, pl) &&
		    keep((int)integer(e, key::port), flag(e, key::write)))
			ls.push_back({(double)integer(e, key::us, 0), text(e), port_tip(e)});
	return ls;
}

std::string arrow_text(const json &e)
{
	const bool w = flag(e, key::write);
	const std::string meaning = str(e, key::meaning);
	return hex((int)integer(e, key::value)) + (w ? " → " : " ← ") +
	       hex((int)integer(e, key::port)) + (meaning.empty() ? "" : " " + meaning);
}

/* The moments, and each fault where the access it is about happened. */
void moments_lane(Picture &p, const json &c, double last_us)
{
	const json &marks = object(c, key::marks);
	static const struct {
		verify::key::Key key;
		const char *name;
	} mk[] = {{key::start_us, "program starts"},
		  {key::tone_on_us, "tone on"},
		  {key::report_end_us, "report done"},
		  {key::tone_off_us, "tone off"},
		  {key::exit_us, "exit"}};
	std::vector<Label> ls;
	for (auto m : mk) {
		int64_t us = integer(marks, m.key);
		if (us >= 0)
			ls.push_back({(double)us, m.name,
				      std::string(m.name) + " at " + ms((double)us), "mark"});
	}
	/* a hang: where it was stopped, if the record tells it */
	int64_t stop = -1;
	for (const json &f : list(c, key::faults))
		if (fault_code(f) == verify::FaultCode::run)
			stop = std::max(stop, integer(f, key::us));
	if (integer(marks, key::exit_us) < 0)
		ls.push_back({stop >= 0 ? (double)stop : last_us, "no exit: stopped",
			      "the program had not exited when the run was stopped" +
				  (stop >= 0 ? " at " + ms((double)stop) : std::string()),
			      "fault"});
	/* where the record left out the middle of a flood of accesses */
	if (integer(c, key::events_left_out, 0) > 0)
		for (const json &e : list(c, key::events))
			if (event_kind(e) == verify::EventKind::mark &&
			    str(e, key::meaning).find("not listed") != std::string::npos)
				ls.push_back({(double)integer(e, key::us, 0),
					      "... " +
						  std::to_string(integer(c, key::events_left_out)) +
						  " not listed",
					      str(e, key::meaning), "mark"});
	for (const json &f : list(c, key::faults))
		if (integer(f, key::us) >= 0 &&
		    !(fault_code(f) == verify::FaultCode::run && integer(f, key::us) == stop))
			ls.push_back({(double)integer(f, key::us), "✗ " + str(f, key::code),
				      ms((double)integer(f, key::us)) + ": " + str(f, key::text),
				      "fault"});
	p.labels("moments", ls, "moment");
}

void commands_lane(Picture &p, const json &c, const json &pl)
{
	p.labels("commands to port 0x43",
		 port_labels(
		     c, pl, [](int port, bool w) { return port == 0x43 && w; },
		     [](const json &e) {
			     std::string m = str(e, key::meaning);
			     return m.empty() ? "write " + hex((int)integer(e, key::value)) : m;
		     }),
		 "command");
}

void counters_lane(Picture &p, const json &c, const json &pl)
{
	p.labels(
	    "counters (0x40-0x42)",
	    port_labels(
		c, pl, [](int port, bool) { return port >= 0x40 && port <= 0x42; }, arrow_text),
	    "access", "accesses");
}

void other_ports_lane(Picture &p, const json &c, const json &pl)
{
	auto other = [](int port, bool) { return (port < 0x40 || port > 0x43) && port != 0x61; };
	std::vector<Label> ls = port_labels(c, pl, other, [](const json &e) {
		return hex((int)integer(e, key::value)) + (flag(e, key::write) ? " → " : " ← ") +
		       hex((int)integer(e, key::port));
	});
	if (!ls.empty())
		p.labels("other ports", ls, "access", "accesses");
}

/* The DOS calls: writes to standard output (ah 0x40) or the others. */
void dos_lane(Picture &p, const json &c, bool writes)
{
	std::vector<Label> ls;
	for (const json &e : list(c, key::events)) {
		if (event_kind(e) != verify::EventKind::dos ||
		    (integer(e, key::ah) == 0x40) != writes)
			continue;
		const double us = (double)integer(e, key::us, 0);
		const std::string meaning = str(e, key::meaning), when = ms(us) + ": ";
		if (writes) {
			std::string text = str(e, key::text, str(e, key::bytes_hex));
			ls.push_back({us, text.empty() ? meaning : text,
				      when + (meaning.empty() ? "INT 21h AH=40h" : meaning) + ": " +
					  emu::utf8_clip(text, 300),
				      "out", integer(e, key::bytes, 0)});
		} else {
			ls.push_back(
			    {us, meaning.empty() ? "INT 21h" : meaning, when + meaning, "dos"});
		}
	}
	p.labels(writes ? "standard output (INT 21h AH=40h)" : "other DOS calls", ls,
		 writes ? "write" : "call");
}

/* Port B's two bits as step lines from its writes; a read before any
 * write shows them as they were from the start. Each written byte below
 * both lines. */
void port_b_lane(Picture &p, const json &c)
{
	const double h = 56, gate_top = p.y + 4, spk_top = p.y + 24, notes_y = p.y + h - 4;
	const json &ev = list(c, key::events);
	if (std::none_of(ev.begin(), ev.end(), [](const json &e) {
		    return event_kind(e) == verify::EventKind::port &&
			   integer(e, key::port) == 0x61;
	    })) {
		p.absent.push_back("port B (0x61)");
		return;
	}
	p.lane("port B (0x61)", h);
	int state = -1;
	double from = p.ax.a0;
	std::string gate, spk, notes;
	auto level = [&](int bit, double top) { return top + ((state >> bit) & 1 ? 2 : 14); };
	auto step = [&](double until) {
		if (state < 0)
			return;
		const double x0 = p.ax.x(from), x1 = p.ax.x(until);
		gate += "M" + at(x0) + " " + at(level(0, gate_top)) + "H" + at(x1);
		spk += "M" + at(x0) + " " + at(level(1, spk_top)) + "H" + at(x1);
	};
	for (const json &e : list(c, key::events)) {
		if (event_kind(e) != verify::EventKind::port || integer(e, key::port) != 0x61)
			continue;
		const int v = (int)integer(e, key::value);
		const double us = (double)integer(e, key::us);
		if (!flag(e, key::write)) {
			if (state < 0) /* as the PC had it, unchanged since the start */
				state = v & 3;
			continue;
		}
		step(us);
		const double x = p.ax.x(us);
		if (state >= 0) { /* the edge between the two levels */
			gate += "M" + at(x) + " " + at(level(0, gate_top));
			spk += "M" + at(x) + " " + at(level(1, spk_top));
		}
		state = v & 3;
		from = us;
		gate += "V" + at(level(0, gate_top));
		spk += "V" + at(level(1, spk_top));
		notes +=
		    el("text", {{"class", "small"}, {"x", at(x + 2)}, {"y", at(notes_y)}},
		       hex(v) + tip(ms(us) + ": " + str(e, key::meaning, hex(v) + " to port B")));
	}
	step(p.ax.c1);
	if (!gate.empty()) {
		p.out += el("path", {{"class", "gate"}, {"d", gate}});
		p.out += el("path", {{"class", "spk"}, {"d", spk}});
	}
	p.out += el("text", {{"class", "small"}, {"x", "110"}, {"y", at(gate_top + 10)}},
		    "gate (bit 0)") +
		 el("text", {{"class", "small"}, {"x", "110"}, {"y", at(spk_top + 10)}},
		    "speaker (bit 1)") +
		 notes + "\n";
	p.y += h;
}

/* The wait's reads of counter 0: bars of their density, each bucket's
 * bar ending at the last poll. Counted as the figures count them (a
 * latch and its bytes one read) where the record has that figure. */
void polls_lane(Picture &p, const json &c, const json &pl)
{
	const double h = 40;
	const int64_t count = integer(pl, key::count, 0), first = integer(pl, key::first_us),
		      last = integer(pl, key::last_us), bucket = integer(pl, key::bucket_us, 0);
	const json &b = list(pl, key::buckets);
	if (count <= 0 || first < 0 || bucket <= 0 || b.empty()) {
		p.absent.push_back("polls of counter 0");
		return;
	}
	p.lane("polls of counter 0", h);
	int64_t most = 1;
	for (const json &n : b)
		most = std::max<int64_t>(most, n.is_number() ? n.get<int64_t>() : 0);
	std::string d;
	for (size_t i = 0; i < b.size(); i++) {
		const double t0 = std::max(p.ax.a0, (double)(first + (int64_t)i * bucket)),
			     t1 = std::min({p.ax.c1, (double)last,
					    (double)(first + (int64_t)(i + 1) * bucket)});
		if (t1 <= t0 || !b[i].is_number())
			continue;
		const double bh = (h - 8) * b[i].get<double>() / most;
		d += "M" + at(p.ax.x(t0)) + " " + at(p.y + h - 3) + "v" + at(-bh) + "H" +
		     at(p.ax.x(t1)) + "v" + at(bh) + "Z";
	}
	const json *reads = figure(c, verify::Fig::counter0_reads);
	/* in the words of the figure's caption */
	const std::string counted =
	    reads ? emu::count_of((long long)reads->get<double>(), "read") +
			" of counter 0 in the wait"
		  : emu::count_of(count, "byte") + " read from port 0x40 in the wait";
	p.out += el("path", {{"class", "polls"}, {"d", d}},
		    tip(counted + ", from " + ms((double)first) + " to " + ms((double)last) +
			(reads ? " (" + emu::count_of(count, "byte") + " from port 0x40)" : "") +
			"; the longest gap " + std::to_string(integer(pl, key::longest_gap_us, 0)) +
			" µs; " + num(bucket / 1000.0, bucket % 1000 ? 1 : 0) + " ms a bar")) +
		 el("text", {{"class", "small"}, {"x", "130"}, {"y", at(p.y + 14)}}, counted) +
		 "\n";
	p.y += h;
}

/* Where the recording's time meets the trace's: ms of the recording at
 * moment us of the trace. */
struct Fit {
	double us0 = 0, ms0 = 0, ms_per_us = 0.001;
	double ms(double us) const
	{
		return ms0 + (us - us0) * ms_per_us;
	}
};

/* The recording: each pixel column from its lowest to its highest sample. */
void speaker_lane(Picture &p, const Recording &rec, const Fit &fit, const std::string &note)
{
	const double h = 56;
	p.lane("speaker (recording)", h);
	if (!rec.read) {
		p.note(30, rec.error.empty() ? "no recording" : rec.error);
		p.y += h;
		return;
	}
	int lo = -1, hi = 1;
	rec.range(0, rec.ms(), lo, hi);
	const double scale = std::max({std::abs(lo), std::abs(hi), 1});
	auto yv = [&](int v) { return p.y + h / 2 - v / scale * (h / 2 - 5); };
	std::string d;
	for (int col = 0; p.ax.left + col < p.ax.right(); col++) {
		const double x = p.ax.left + col;
		const double t0 = fit.ms(p.ax.us_at(x)), t1 = fit.ms(p.ax.us_at(x + 1));
		int a, b;
		/* one sample more on the left: an edge between columns is drawn */
		if (rec.range(t0 - 1000.0 / rec.rate, t1, a, b))
			d += "M" + at(x) + " " + at(yv(b)) + "V" + at(yv(a) + 0.5);
	}
	if (!d.empty())
		p.out += el("path", {{"class", "wave"}, {"d", d}});
	/* the note under the lane's title, a line for each part */
	const std::string said = rec.samples.empty() ? "the recording holds nothing" : note;
	for (size_t from = 0, k = 0; from < said.size(); k++) {
		size_t end = said.find('\n', from);
		end = end == std::string::npos ? said.size() : end;
		p.out += el("text",
			    {{"class", "small"}, {"x", "6"}, {"y", at(p.y + 32 + 11 * (double)k)}},
			    esc(said.substr(from, end - from)));
		from = end + 1;
	}
	p.out += "\n";
	p.y += h;
}

/* The axis's ticks in ms, each zoomed part at a round step of its own. */
std::string ticks(const Axis &ax, double axis_y)
{
	std::string s;
	auto part = [&](double from, double to) {
		std::vector<double> t = ax.ticks(from, to, 48);
		const double step = t.size() > 1 ? t[1] - t[0] : 1000;
		const int decimals = step < 100 ? 2 : step < 1000 ? 1 : 0;
		for (double us : t) {
			const double x = ax.x(us);
			s += el("line", {{"class", "tick"},
					 {"x1", at(x)},
					 {"y1", at(axis_y)},
					 {"x2", at(x)},
					 {"y2", at(axis_y + 5)}}) +
			     el("text",
				{{"class", "small"},
				 {"text-anchor", "middle"},
				 {"x", at(x)},
				 {"y", at(axis_y + 16)}},
				num(us / 1000, decimals));
		}
	};
	part(ax.a0, ax.a1);
	if (ax.squeezed > 0)
		part(ax.c0, ax.c1);
	return s;
}

/* The axis at height axis_y, its ticks and what it counts in words. */
std::string axis_line(const Axis &ax, double axis_y, const std::string &words)
{
	return el("line", {{"class", "axis"},
			   {"x1", num(label_w, 0)},
			   {"y1", at(axis_y)},
			   {"x2", at(ax.right())},
			   {"y2", at(axis_y)}}) +
	       ticks(ax, axis_y) +
	       el("text", {{"class", "lane"}, {"x", "6"}, {"y", at(axis_y + 16)}}, esc(words));
}

/* The timeline's <svg>, height px tall, around what is drawn. */
std::string picture_svg(const std::string &id, double height, const std::string &inner)
{
	return el("svg",
		  {{"class", "timeline"},
		   {"id", id},
		   {"xmlns", "http://www.w3.org/2000/svg"},
		   {"viewBox", "0 0 " + num(picture_width, 0) + " " + num(height, 0)},
		   {"width", num(picture_width, 0)},
		   {"height", num(height, 0)},
		   {"role", "img"}},
		  "\n" + inner + "\n") +
	       "\n";
}

/* The cut marks on both sides of the squeezed wait, and its band. */
std::string squeeze_marks(const Axis &ax, double top, double axis_y)
{
	if (ax.squeezed <= 0)
		return "";
	const double xa = ax.x(ax.a1), xc = ax.x(ax.c0);
	std::string s;
	for (double x : {xa, xc})
		s += el("path", {{"class", "cut"},
				 {"d", "M" + at(x - 3) + " " + at(top) + "l6 6l-6 6l6 6M" + at(x) +
					   " " + at(top + 18) + "V" + at(axis_y)}});
	return s +
	       el("rect", {{"class", "squeezed"},
			   {"x", at(xa)},
			   {"y", at(top)},
			   {"width", at(xc - xa)},
			   {"height", at(axis_y - top)}}) +
	       el("text",
		  {{"class", "squeeze"},
		   {"x", at((xa + xc) / 2)},
		   {"y", at(axis_y + 16)},
		   {"text-anchor", "middle"}},
		  esc(num((ax.c0 - ax.a1) / 1000, 0) + " ms squeezed"));
}

/* Dashed lines down from each moment to the axis. */
std::string mark_lines(const Axis &ax, const json &c, double top, double axis_y)
{
	const json &marks = object(c, key::marks);
	std::string s;
	for (verify::key::Key key :
	     {key::start_us, key::tone_on_us, key::report_end_us, key::tone_off_us, key::exit_us})
		if (integer(marks, key) >= 0) {
			const double x = ax.x((double)integer(marks, key));
			s += el("line", {{"class", "markline"},
					 {"x1", at(x)},
					 {"y1", at(top)},
					 {"x2", at(x)},
					 {"y2", at(axis_y)}});
		}
	return s;
}

/* Room after the last event of each zoomed part for a label of
 * label_room_px to its right: each part takes in that much more time (the
 * start part more of the wait, the end part the time after the exit). */
void make_room(double width, double a0, double &a1, double c0, double &c1)
{
	const double w = width - Axis::squeeze_width(width), m = label_room_px;
	const double more = m * ((a1 - a0) + (c1 - c0)) / (w - 2 * m);
	a1 += more;
	c1 += more;
}

/* Where a record that left out the middle of a flood of accesses took up
 * again: the time of the mark and of the next event; false if it did not. */
bool left_out(const json &c, double &from, double &to)
{
	if (integer(c, key::events_left_out, 0) <= 0)
		return false;
	const json &ev = list(c, key::events);
	for (size_t i = 0; i + 1 < ev.size(); i++)
		if (event_kind(ev[i]) == verify::EventKind::mark &&
		    str(ev[i], key::meaning).find("not listed") != std::string::npos) {
			from = (double)integer(ev[i], key::us, 0);
			to = (double)integer(ev[i + 1], key::us, 0);
			return to > from;
		}
	return false;
}

/* The axis of a traced run: the start-up and the end zoomed, the wait
 * between (or the middle the record left out) squeezed; a run with
 * neither on one plain scale to its end (or where it was stopped). The
 * recording fitted to the tone: its start at tone on, its end at tone off. */
Axis axis_for(const json &c, const Recording &rec, Fit &fit, std::string &note, double &last)
{
	const json &marks = object(c, key::marks);
	const json &pl = object(c, key::polls);
	const int64_t tone_on = integer(marks, key::tone_on_us),
		      tone_off = integer(marks, key::tone_off_us),
		      exit_us = integer(marks, key::exit_us),
		      report_end = integer(marks, key::report_end_us);
	const double width = picture_width - label_w - right_pad;
	last = 0;
	for (const json &e : list(c, key::events))
		last = std::max(
		    {last, (double)integer(e, key::us, 0), (double)integer(e, key::us_end, 0)});
	for (const json &f : list(c, key::faults))
		last = std::max(last, (double)integer(f, key::us));
	last = std::max({last, (double)exit_us, (double)tone_off});

	fit = Fit{};
	note = "from its first sample";
	if (tone_on >= 0 && rec.tone_start_ms >= 0) {
		fit.us0 = (double)tone_on;
		fit.ms0 = rec.tone_start_ms;
		note = "aligned on the tone's start";
		if (tone_off > tone_on) {
			fit.ms_per_us = rec.tone_ms / (double)(tone_off - tone_on);
			note = "fitted to the tone: " + num(rec.tone_ms, 1) + " ms in it,\n" +
			       num((double)(tone_off - tone_on) / 1000, 1) +
			       " ms by the PC's clock";
		}
	}

	const bool polled = integer(pl, key::count, 0) > 0;
	double a1, c0, c1 = last + 400, gap0, gap1;
	if (polled || tone_on >= 0) {
		const double wait0 = polled ? (double)integer(pl, key::first_us)
					    : (double)std::max(report_end, tone_on);
		const double wait1 = polled ? (double)integer(pl, key::last_us)
					    : (tone_off >= 0 ? (double)tone_off : last);
		a1 = wait0 + 400;
		c0 = wait1 - 400;
	} else if (left_out(c, gap0, gap1)) {
		a1 = gap0 + 400;
		c0 = gap1 - 400;
	} else { /* nothing to squeeze */
		c1 = std::max(last * 1.02, last + 400);
		return Axis::make(label_w, width, 0, c1, c1, c1);
	}
	make_room(width, 0, a1, c0, c1);
	return Axis::make(label_w, width, 0, a1, c0, c1);
}

/* The lane of a bar from 0 to `to` µs, labelled. */
void bar_lane(Picture &p, const std::string &title, double to, const std::string &text,
	      const std::string &why)
{
	const double h = 30;
	p.lane(title, h);
	p.out += el("g", {{"class", "known"}},
		    tip(why) +
			el("rect", {{"x", at(p.ax.x(0))},
				    {"y", at(p.y + 6)},
				    {"width", at(p.ax.x(to) - p.ax.x(0))},
				    {"height", "8"}}) +
			el("text", {{"x", at(p.ax.x(0) + 2)}, {"y", at(p.y + 25)}}, esc(text)));
	p.out += "\n";
	p.y += h;
}

/* A run with no port trace and no recording: what the record knows of it
 * (the speaker's tone as the emulator told it, the run's length against a
 * program that exits at once), and what it does not. */
std::string known_svg(const json &c, const std::string &id)
{
	const json *hz = figure(c, verify::Fig::tone_hz), *tone = figure(c, verify::Fig::tone_ms),
		   *longer = figure(c, verify::Fig::run_length_s),
		   *base = figure(c, verify::Fig::baseline_s);
	const std::string pc = str(c, key::emulator, "this PC");
	double span = 0;
	if (hz && tone)
		span = std::max(span, tone->get<double>() * 1000);
	if (longer && base)
		span = std::max(span, (longer->get<double>() + base->get<double>()) * 1e6);
	const double end = std::max(span * 1.05, 1000.0);
	const Axis ax = Axis::make(label_w, picture_width - label_w - right_pad, 0, end, end, end);
	Picture p(ax);
	if (hz && tone)
		bar_lane(p, "speaker (as " + pc + " told it)", tone->get<double>() * 1000,
			 "a tone of " + num(hz->get<double>(), 2) + " Hz for " +
			     num(tone->get<double>(), 1) + " ms",
			 pc + " tells each beep of the speaker, its frequency and length, by its "
			      "own clock");
	if (longer && base) {
		const double b = base->get<double>(), l = longer->get<double>();
		bar_lane(p, "this program's run", (b + l) * 1e6,
			 num(b + l, 2) + " s in all: " + num(l, 2) + " s longer than the run below",
			 "by the host's clock, which " + pc + " keeps");
		bar_lane(p, "a program that exits at once", b * 1e6, num(b, 2) + " s",
			 "by the host's clock: how long " + pc + " takes to start and end");
	}
	const double h = 30;
	p.lane("not known", h);
	p.note(19, pc + " keeps no trace of the ports" +
		       (hz ? std::string(", nor when in the run the tone began")
			   : std::string(" and no recording of the speaker")) +
		       (span > 0 ? "" : "; of the run the record knows only how it ended"));
	p.y += h;
	const double axis_y = p.y + 2;
	std::string axis;
	if (span > 0)
		axis = axis_line(ax, axis_y,
				 hz && !longer ? "ms from the tone's start"
					       : "ms from the run's start");
	return picture_svg(id, span > 0 ? axis_y + 34 : p.y + 4, p.back + p.out + axis);
}

/* A run with a recording but no port trace: the recording alone, its
 * tone's two ends zoomed. */
Axis recording_axis(const Recording &rec)
{
	const double start = std::max(0.0, rec.tone_start_ms) * 1000,
		     end = rec.tone_start_ms >= 0 ? start + rec.tone_ms * 1000 : rec.ms() * 1000;
	const double a0 = std::max(0.0, start - 3000), a1 = start + 5000, c0 = end - 5000;
	return Axis::make(label_w, picture_width - label_w - right_pad, a0, a1, c0,
			  std::max(end + 3000, a1 + 1));
}

} // namespace

std::string timeline_svg(const json &c, const Recording &rec, const std::string &id)
{
	const json &pl = object(c, key::polls);
	bool traced = false, did = false; /* a trace; anything in it but marks */
	for (const json &e : list(c, key::events)) {
		traced = true;
		did |= event_kind(e) != verify::EventKind::mark;
	}
	if (!traced && !rec.read)
		return known_svg(c, id);
	double last = 0;
	Fit fit;
	std::string note = "no port trace on this PC:\nits recording alone";
	const Axis ax = traced ? axis_for(c, rec, fit, note, last) : recording_axis(rec);
	Picture p(ax);

	const double top = p.y;
	if (traced) {
		moments_lane(p, c, last);
	}
	if (traced && !did) { /* a program that hung at once, say: no empty lanes */
		const double h = 30;
		p.lane("the trace", h);
		p.note(19, "the program made no port access and no DOS call before the run ended");
		p.y += h;
	} else if (traced) {
		commands_lane(p, c, pl);
		counters_lane(p, c, pl);
		port_b_lane(p, c);
		dos_lane(p, c, true);
		dos_lane(p, c, false);
		other_ports_lane(p, c, pl);
		polls_lane(p, c, pl);
		p.absent_lane();
	}
	speaker_lane(p, rec, fit, note);

	const double axis_y = p.y + 2;
	return picture_svg(
	    id, axis_y + 34,
	    p.back + squeeze_marks(ax, top, axis_y) +
		(traced ? mark_lines(ax, c, top, axis_y) : "") + p.out +
		axis_line(ax, axis_y,
			  traced ? "ms from the program's start" : "ms of the recording"));
}

std::string periods_svg(const Recording &rec, const std::string &id)
{
	const double w = 420, h = 70;
	if (!rec.read || rec.tone_start_ms < 0)
		return "";
	const double from = rec.tone_start_ms + rec.tone_ms / 2, span = 5; /* ms */
	int lo = -1, hi = 1;
	rec.range(from, from + span, lo, hi);
	const double scale = std::max({std::abs(lo), std::abs(hi), 1});
	std::string d;
	const long a = (long)(from * rec.rate / 1000), b = (long)((from + span) * rec.rate / 1000);
	for (long i = a; i < b && i < (long)rec.samples.size(); i++)
		d += (i == a ? "M" : "L") + at((i - a) * w / (b - a)) + " " +
		     at(h / 2 - rec.samples[(size_t)i] / scale * (h / 2 - 6));
	return el("svg",
		  {{"class", "periods"},
		   {"id", id},
		   {"xmlns", "http://www.w3.org/2000/svg"},
		   {"viewBox", "0 0 " + num(w, 0) + " " + num(h + 14, 0)},
		   {"width", num(w, 0)},
		   {"height", num(h + 14, 0)},
		   {"role", "img"}},
		  tip("5 ms of the recording from the middle of the tone (" + num(from, 1) +
		      " ms)") +
		      el("rect",
			 {{"class", "band0"}, {"width", num(w, 0)}, {"height", num(h, 0)}}) +
		      el("path", {{"class", "wave"}, {"d", d}}) +
		      el("text", {{"class", "small"}, {"x", "2"}, {"y", num(h + 12, 0)}},
			 esc("5 ms from " + num(from, 1) + " ms: " + num(rec.tone_hz, 2) +
			     " Hz"))) +
	       "\n";
}

} // namespace page
