/*
 * The timeline picture. Lanes from the top: the marks (start, tone on,
 * report done, tone off, exit), commands to port 0x43, the counters' own
 * ports, port B's two bits, standard output, the other DOS calls, the
 * polls of counter 0 and the speaker's recording. Labels that would
 * overlap go on rows of their own, each with a leader to its moment.
 */
#include <algorithm>
#include <cmath>

#include "axis.h"
#include "html.h"
#include "timeline.h"

namespace page {

namespace {

using nlohmann::json;

const double width = 1120, label_w = 200, right_pad = 16;
const double row_h = 13, char_w = 6.1;

/* One label on a lane: at time us, the text, a tooltip. */
struct Label {
	double us;
	std::string text, tip;
	const char *cls = "ev";
};

class Picture
{
public:
	Picture(const Axis &axis) : ax(axis)
	{
	}
	/* A lane of labels on staircase rows; returns its height. */
	void labels(const std::string &title, std::vector<Label> ls)
	{
		std::sort(ls.begin(), ls.end(),
			  [](const Label &a, const Label &b) { return a.us < b.us; });
		std::vector<double> row_end; /* right end of the last label on each row */
		struct Placed {
			double x, x0, x1;
			size_t row;
			bool left;
		};
		std::vector<Placed> placed;
		for (const Label &l : ls) {
			double x = ax.x(l.us), w = chars(l.text) * char_w + 6;
			bool left = x + w > ax.right() + right_pad;
			double x0 = left ? x - w : x, x1 = left ? x : x + w;
			size_t r = 0;
			while (r < row_end.size() && row_end[r] > x0)
				r++;
			if (r == row_end.size()) {
				if (row_end.size() < 16) {
					row_end.push_back(0);
				} else { /* crowded: the row that frees first */
					r = std::min_element(row_end.begin(), row_end.end()) -
					    row_end.begin();
				}
			}
			row_end[r] = x1 + 4;
			placed.push_back({x, x0, x1, r, left});
		}
		double h = std::max<size_t>(row_end.size(), 1) * row_h + 10;
		lane(title, h);
		double base = y + h - 3;
		for (size_t i = 0; i < ls.size(); i++) {
			const Placed &p = placed[i];
			double ty = y + 4 + (p.row + 1) * row_h - 3;
			out += "<g class=\"" + std::string(ls[i].cls) + "\"><title>" +
			       esc(ls[i].tip) + "</title><line x1=\"" + num(p.x, 1) + "\" y1=\"" +
			       num(base, 1) + "\" x2=\"" + num(p.x, 1) + "\" y2=\"" +
			       num(ty - 9, 1) + "\"/><text x=\"" +
			       num(p.left ? p.x - 3 : p.x + 3, 1) + "\" y=\"" + num(ty, 1) + "\"" +
			       (p.left ? " text-anchor=\"end\"" : "") + ">" + esc(ls[i].text) +
			       "</text></g>\n";
		}
		y += h;
	}
	/* A lane's title and its band; the caller draws inside [y, y + h). */
	void lane(const std::string &title, double h)
	{
		out += "<rect class=\"band" + std::to_string(lanes++ % 2) + "\" x=\"0\" y=\"" +
		       num(y, 1) + "\" width=\"" + num(width, 0) + "\" height=\"" + num(h, 1) +
		       "\"/><text class=\"lane\" x=\"6\" y=\"" +
		       num(y + std::min(h, 26.0) / 2 + 4, 1) + "\">" + esc(title) + "</text>\n";
	}
	static size_t chars(const std::string &s)
	{
		size_t n = 0;
		for (unsigned char c : s)
			n += (c & 0xc0) != 0x80;
		return n;
	}

	const Axis &ax;
	std::string out;
	double y = 0;
	int lanes = 0;
};

std::string hex2(int v)
{
	char b[8];
	std::snprintf(b, sizeof b, "0x%02X", v & 0xff);
	return b;
}

std::string ms(double us)
{
	double a = std::fabs(us);
	return num(us / 1000, a >= 100000 ? 1 : 3) + " ms";
}

/* Port B's two bits as step lines from its writes (and a read before them). */
void port_b(Picture &p, const std::vector<const json *> &acc)
{
	const double h = 44;
	p.lane("port B (0x61)", h);
	int state = -1;
	double from = p.ax.a0;
	std::string gate, spk, notes;
	auto level = [&](int bit, double top) { return top + ((state >> bit) & 1 ? 2 : 14); };
	auto step = [&](double until) {
		if (state < 0)
			return;
		double x0 = p.ax.x(from), x1 = p.ax.x(until);
		gate += "M" + num(x0, 1) + " " + num(level(0, p.y + 4), 1) + "H" + num(x1, 1);
		spk += "M" + num(x0, 1) + " " + num(level(1, p.y + 24), 1) + "H" + num(x1, 1);
	};
	for (const json *e : acc) {
		int v = (int)integer(*e, "value");
		double us = (double)integer(*e, "us");
		if (!e->value("write", false)) {
			if (state < 0) {
				state = v & 3;
				from = us;
			}
			continue;
		}
		step(us);
		/* the vertical edge between the two levels */
		double x = p.ax.x(us);
		if (state >= 0) {
			gate += "M" + num(x, 1) + " " + num(level(0, p.y + 4), 1);
			spk += "M" + num(x, 1) + " " + num(level(1, p.y + 24), 1);
		}
		state = v & 3;
		from = us;
		if (state >= 0) {
			gate += "V" + num(level(0, p.y + 4), 1);
			spk += "V" + num(level(1, p.y + 24), 1);
		}
		notes += "<text class=\"small\" x=\"" + num(x + 2, 1) + "\" y=\"" +
			 num(p.y + h - 2, 1) + "\">" + hex2(v) + "</text><title>" +
			 esc(ms(us) + ": " + str(*e, "meaning", hex2(v) + " to port B")) +
			 "</title>";
	}
	step(p.ax.c1);
	p.out += "<text class=\"small\" x=\"110\" y=\"" + num(p.y + 14, 1) +
		 "\">gate (bit 0)</text><text class=\"small\" x=\"110\" y=\"" + num(p.y + 34, 1) +
		 "\">speaker (bit 1)</text><path class=\"gate\" d=\"" + gate +
		 "\"/><path class=\"spk\" d=\"" + spk + "\"/>" + notes + "\n";
	p.y += h;
}

void polls(Picture &p, const json &pl)
{
	const double h = 40;
	int64_t count = integer(pl, "count", 0), first = integer(pl, "first_us"),
		bucket = integer(pl, "bucket_us", 0);
	const json &b = list(pl, "buckets");
	p.lane("polls of counter 0", h);
	if (count <= 0 || first < 0 || bucket <= 0 || b.empty()) {
		p.out += "<text class=\"small\" x=\"" + num(label_w, 0) + "\" y=\"" +
			 num(p.y + 24, 1) + "\">no polls recorded</text>\n";
		p.y += h;
		return;
	}
	int64_t most = 1;
	for (const json &n : b)
		most = std::max<int64_t>(most, n.is_number() ? n.get<int64_t>() : 0);
	std::string d;
	for (size_t i = 0; i < b.size(); i++) {
		double t0 = std::max(p.ax.a0, (double)(first + (int64_t)i * bucket)),
		       t1 = std::min(p.ax.c1, (double)(first + (int64_t)(i + 1) * bucket));
		if (t1 <= t0 || !b[i].is_number())
			continue;
		double bh = (h - 8) * b[i].get<double>() / most;
		d += "M" + num(p.ax.x(t0), 1) + " " + num(p.y + h - 3, 1) + "v" + num(-bh, 1) +
		     "H" + num(p.ax.x(t1), 1) + "v" + num(bh, 1) + "Z";
	}
	p.out += "<path class=\"polls\" d=\"" + d + "\"><title>" +
		 esc(std::to_string(count) + " reads of counter 0 from " + ms((double)first) +
		     " to " + ms((double)integer(pl, "last_us")) + ", the longest gap " +
		     std::to_string(integer(pl, "longest_gap_us", 0)) + " µs; " +
		     std::to_string(bucket / 1000) + " ms a bar") +
		 "</title></path>\n<text class=\"small\" x=\"130\" y=\"" + num(p.y + 14, 1) +
		 "\">" + std::to_string(count) + " reads</text>\n";
	p.y += h;
}

/* The recording: each pixel column from its lowest to its highest sample. */
void speaker(Picture &p, const Recording &rec, double offset_us, const std::string &note)
{
	const double h = 56;
	p.lane("speaker (recording)", h);
	if (!rec.read) {
		p.out += "<text class=\"small\" x=\"" + num(label_w, 0) + "\" y=\"" +
			 num(p.y + 30, 1) + "\">" +
			 esc(rec.error.empty() ? "no recording" : rec.error) + "</text>\n";
		p.y += h;
		return;
	}
	int lo = -1, hi = 1;
	rec.range(0, rec.ms(), lo, hi);
	double scale = std::max({std::abs(lo), std::abs(hi), 1});
	auto yv = [&](int v) { return p.y + h / 2 - v / scale * (h / 2 - 5); };
	std::string d;
	for (int col = 0; p.ax.left + col < p.ax.right(); col++) {
		double x = p.ax.left + col;
		double t0 = (p.ax.us_at(x) - offset_us) / 1000,
		       t1 = (p.ax.us_at(x + 1) - offset_us) / 1000;
		int a, b;
		/* one sample more on the left: an edge between columns is drawn */
		if (rec.range(t0 - 1000.0 / rec.rate, t1, a, b))
			d += "M" + num(x, 1) + " " + num(yv(b), 1) + "V" + num(yv(a) + 0.5, 1);
	}
	p.out += "<path class=\"wave\" d=\"" + d + "\"/><text class=\"small\" x=\"6\" y=\"" +
		 num(p.y + h - 6, 1) + "\">" + esc(note) + "</text>\n";
	p.y += h;
}

} // namespace

std::string timeline_svg(const json &c, const Recording &rec, const std::string &id)
{
	const json &marks = c.contains("marks") && c["marks"].is_object() ? c["marks"] : json();
	const json &pl = c.contains("polls") && c["polls"].is_object() ? c["polls"] : json();
	const json &events = list(c, "events");
	int64_t tone_on = integer(marks, "tone_on_us"), tone_off = integer(marks, "tone_off_us"),
		exit_us = integer(marks, "exit_us"), report_end = integer(marks, "report_end_us");
	bool traced = !events.empty();

	double a0 = 0, a1, c0, c1, offset_us = 0;
	std::string note;
	if (traced) {
		int64_t last = 0;
		for (const json &e : events)
			last = std::max({last, integer(e, "us", 0), integer(e, "us_end", 0)});
		last = std::max({last, exit_us, tone_off});
		bool polled = integer(pl, "count", 0) > 0;
		double wait0 = polled ? (double)integer(pl, "first_us")
				      : (double)std::max(report_end, tone_on);
		double wait1 = polled ? (double)integer(pl, "last_us")
				      : (double)(tone_off >= 0 ? tone_off : last);
		a1 = wait0 + 400;
		c0 = wait1 - 400;
		c1 = (double)last + 400;
		if (tone_on >= 0 && rec.onset_ms >= 0) {
			offset_us = tone_on - rec.onset_ms * 1000;
			note = "recording aligned on the tone's start";
		} else {
			note = "recording from its first sample";
		}
	} else { /* no port trace: the recording alone, its tone's two ends zoomed */
		double start = std::max(0.0, rec.tone_start_ms) * 1000,
		       end = rec.tone_start_ms >= 0 ? start + rec.tone_ms * 1000 : rec.ms() * 1000;
		a0 = std::max(0.0, start - 3000);
		a1 = start + 5000;
		c0 = end - 5000;
		c1 = std::max(end + 3000, a1 + 1);
		note = "no port trace on this PC: its recording alone";
	}
	Axis ax = Axis::make(label_w, width - label_w - right_pad, a0, a1, c0, c1);
	Picture p(ax);
	p.y = 4;

	/* marks */
	std::vector<Label> ml;
	struct {
		const char *key, *name;
	} mk[] = {{"start_us", "program starts"},
		  {"tone_on_us", "tone on"},
		  {"report_end_us", "report done"},
		  {"tone_off_us", "tone off"},
		  {"exit_us", "exit"}};
	std::vector<double> mark_x;
	if (traced)
		for (auto m : mk) {
			int64_t us = integer(marks, m.key);
			if (us < 0)
				continue;
			ml.push_back({(double)us, m.name,
				      std::string(m.name) + " at " + ms((double)us), "mark"});
			mark_x.push_back(ax.x((double)us));
		}
	double marks_top = p.y;
	if (traced)
		p.labels("moments", ml);

	/* the port and DOS lanes, from the events */
	std::vector<Label> cmd, counters, out, dos, other;
	std::vector<const json *> portb;
	int64_t pf = integer(pl, "first_us"), plast = integer(pl, "last_us");
	for (const json &e : events) {
		std::string kind = str(e, "kind");
		double us = (double)integer(e, "us", 0);
		std::string meaning = str(e, "meaning");
		std::string when = ms(us) + ": ";
		if (kind == "port") {
			int port = (int)integer(e, "port"), v = (int)integer(e, "value");
			bool w = e.value("write", false);
			/* the wait's own polls are drawn as their density */
			if (pf >= 0 && us > pf && us < plast && (port == 0x40 || port == 0x43))
				continue;
			std::string what =
			    meaning.empty() ? (w ? "write " : "read ") + hex2(v) : meaning;
			std::string tip = when + (w ? "write " : "read ") + hex2(v) +
					  (w ? " to port " : " from port ") + hex2(port) +
					  (meaning.empty() ? "" : ": " + meaning);
			if (port == 0x43 && w)
				cmd.push_back({us, what, tip});
			else if (port >= 0x40 && port <= 0x42)
				counters.push_back({us,
						    hex2(v) + (w ? " → " : " ← ") + hex2(port) +
							(meaning.empty() ? "" : " " + meaning),
						    tip});
			else if (port == 0x61)
				portb.push_back(&e);
			else
				other.push_back(
				    {us, hex2(v) + (w ? " → " : " ← ") + hex2(port), tip});
		} else if (kind == "dos") {
			int64_t ah = integer(e, "ah");
			std::string text = str(e, "text", str(e, "bytes_hex"));
			if (ah == 0x40)
				out.push_back({us, text.empty() ? meaning : text,
					       when +
						   (meaning.empty() ? "INT 21h AH=40h" : meaning) +
						   ": " + text,
					       "out"});
			else
				dos.push_back({us, meaning.empty() ? "INT 21h" : meaning,
					       when + meaning, "dos"});
		}
	}
	if (traced) {
		p.labels("commands to port 0x43", cmd);
		p.labels("counters (0x40-0x42)", counters);
		port_b(p, portb);
		p.labels("standard output (INT 21h AH=40h)", out);
		p.labels("other DOS calls", dos);
		if (!other.empty())
			p.labels("other ports", other);
		polls(p, pl);
	}
	speaker(p, rec, offset_us, note);

	/* the axis */
	double axis_y = p.y + 2;
	std::string ticks;
	int decimals = 1;
	auto tick = [&](double us) {
		double x = ax.x(us);
		ticks += "<line class=\"tick\" x1=\"" + num(x, 1) + "\" y1=\"" + num(axis_y, 1) +
			 "\" x2=\"" + num(x, 1) + "\" y2=\"" + num(axis_y + 5, 1) +
			 "\"/><text class=\"small\" text-anchor=\"middle\" x=\"" + num(x, 1) +
			 "\" y=\"" + num(axis_y + 16, 1) + "\">" + num(us / 1000, decimals) +
			 "</text>";
	};
	auto part = [&](double from, double to) {
		std::vector<double> t = ax.ticks(from, to, 48);
		double step = t.size() > 1 ? t[1] - t[0] : 1000;
		decimals = step < 100 ? 2 : step < 1000 ? 1 : 0;
		for (double us : t)
			tick(us);
	};
	part(ax.a0, ax.a1);
	if (ax.squeezed > 0)
		part(ax.c0, ax.c1);
	std::string squeeze;
	if (ax.squeezed > 0) {
		double xa = ax.x(ax.a1), xc = ax.x(ax.c0);
		for (double x : {xa, xc})
			squeeze += "<path class=\"cut\" d=\"M" + num(x - 3, 1) + " " +
				   num(marks_top, 1) + "l6 6l-6 6l6 6M" + num(x, 1) + " " +
				   num(marks_top + 18, 1) + "V" + num(axis_y, 1) + "\"/>";
		squeeze += "<rect class=\"squeezed\" x=\"" + num(xa, 1) + "\" y=\"" +
			   num(marks_top, 1) + "\" width=\"" + num(xc - xa, 1) + "\" height=\"" +
			   num(axis_y - marks_top, 1) + "\"/><text class=\"squeeze\" x=\"" +
			   num((xa + xc) / 2, 1) + "\" y=\"" + num(axis_y + 16, 1) +
			   "\" text-anchor=\"middle\">" + esc(num((ax.c0 - ax.a1) / 1000, 0)) +
			   " ms squeezed</text>";
	}
	std::string lines;
	for (double x : mark_x)
		lines += "<line class=\"markline\" x1=\"" + num(x, 1) + "\" y1=\"" +
			 num(marks_top, 1) + "\" x2=\"" + num(x, 1) + "\" y2=\"" + num(axis_y, 1) +
			 "\"/>";
	double h = axis_y + 34;
	return "<svg class=\"timeline\" id=\"" + esc(id) +
	       "\" xmlns=\"http://www.w3.org/2000/svg\" " + "viewBox=\"0 0 " + num(width, 0) + " " +
	       num(h, 0) + "\" width=\"" + num(width, 0) + "\" height=\"" + num(h, 0) +
	       "\" role=\"img\">\n" + p.out + squeeze + lines + "<line class=\"axis\" x1=\"" +
	       num(label_w, 0) + "\" y1=\"" + num(axis_y, 1) + "\" x2=\"" + num(ax.right(), 1) +
	       "\" y2=\"" + num(axis_y, 1) + "\"/>" + ticks + "<text class=\"lane\" x=\"6\" y=\"" +
	       num(axis_y + 16, 1) + "\">" +
	       (traced ? "ms from the program's start" : "ms of the recording") +
	       "</text>\n</svg>\n";
}

std::string periods_svg(const Recording &rec, const std::string &id)
{
	const double w = 420, h = 70;
	if (!rec.read || rec.tone_start_ms < 0)
		return "";
	double from = rec.tone_start_ms + rec.tone_ms / 2, span = 5; /* ms */
	int lo = -1, hi = 1;
	rec.range(from, from + span, lo, hi);
	double scale = std::max({std::abs(lo), std::abs(hi), 1});
	std::string d;
	long a = (long)(from * rec.rate / 1000), b = (long)((from + span) * rec.rate / 1000);
	for (long i = a; i < b && i < (long)rec.samples.size(); i++)
		d += (i == a ? "M" : "L") + num((i - a) * w / (b - a), 1) + " " +
		     num(h / 2 - rec.samples[(size_t)i] / scale * (h / 2 - 6), 1);
	return "<svg class=\"periods\" id=\"" + esc(id) +
	       "\" xmlns=\"http://www.w3.org/2000/svg\" " + "viewBox=\"0 0 " + num(w, 0) + " " +
	       num(h + 14, 0) + "\" width=\"" + num(w, 0) + "\" height=\"" + num(h + 14, 0) +
	       "\" role=\"img\"><title>" +
	       esc("5 ms of the recording from the middle of the tone (" + num(from, 1) + " ms)") +
	       "</title><rect class=\"band0\" width=\"" + num(w, 0) + "\" height=\"" + num(h, 0) +
	       "\"/><path class=\"wave\" d=\"" + d + "\"/><text class=\"small\" x=\"2\" y=\"" +
	       num(h + 12, 0) + "\">5 ms from " + num(from, 1) + " ms: " + num(rec.tone_hz, 2) +
	       " Hz</text></svg>\n";
}

} // namespace page
