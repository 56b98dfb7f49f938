/*
 * Stacks a timeline's lanes down the picture and lays out labels in them, gathering SVG text in
 * two strings: back for the bands, out for what is drawn over them. The member y is the top of the
 * next lane: lane() and note() draw from it without moving it, while labels() and absent_lane()
 * add their lane's height once they are done. labels() fits each part of the axis by itself and
 * falls back to ticks and a summary where a part is too crowded. Titles without labels collect in
 * absent, so absent_lane() belongs after the last labels() call.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>

#include "cp866.h"
#include "html.h"
#include "svg.h"
#include "words.h"

namespace page {

namespace {

// Text is not measured: its width is taken as chars(text) * char_w + 6, so ten characters claim 67
// units.
const double row_h = 13, char_w = 6.1;
const size_t most_rows = 16; /* of labels in a lane */

/* Characters of text as the page shows it: control bytes escaped (\r as
 * two), UTF-8 sequences as one. */
size_t chars(const std::string &text)
{
	size_t n = 0;
	for (unsigned char c : emu::escape_controls(text))
		n += (c & 0xc0) != 0x80;
	return n;
}

} // namespace

std::string ms(double us)
{
	return num(us / 1000, std::fabs(us) >= 100000 ? 1 : 3) + " ms";
}

void Picture::lane(const std::string &title, double h)
{
	back += el("rect", {{"class", "band" + std::to_string(lanes_++ % 2)},
			    {"x", "0"},
			    {"y", at(y)},
			    {"width", num(picture_width, 0)},
			    {"height", at(h)}});
	// The title is centred in the lane's top 26 units at most, so a lane 100 high still has its
	// title at y + 17.
	out += el("text", {{"class", "lane"}, {"x", "6"}, {"y", at(y + std::min(h, 26.0) / 2 + 4)}},
		  esc(title)) +
	       "\n";
}

std::pair<double, double> Picture::room(double x) const
{
	const double end = ax.right() + right_pad;
	if (ax.squeezed <= 0)
		return {ax.left, end};
	const double xa = ax.x(ax.a1), xc = ax.x(ax.c0);
	if (x <= xa + 0.5)
		return {ax.left, xa};
	if (x >= xc - 0.5)
		return {xc, end};
	return {xa, xc};
}

void Picture::note(double dy, const std::string &text)
{
	out += el("text", {{"class", "small note"}, {"x", num(label_w, 0)}, {"y", at(y + dy)}},
		  esc(text)) +
	       "\n";
}

int Picture::part(double x) const
{
	// These limits and the half-unit slack must match room()'s, else a label would be checked
	// against one part's neighbours but fitted into another part's space.
	if (ax.squeezed <= 0 || x <= ax.x(ax.a1) + 0.5)
		return 0;
	return x >= ax.x(ax.c0) - 0.5 ? 2 : 1;
}

void Picture::absent_lane()
{
	if (absent.empty())
		return;
	std::string names;
	for (const std::string &a : absent)
		names += (names.empty() ? "" : "; ") + a;
	lane("nothing in", 22);
	note(15, names);
	y += 22;
}

void Picture::labels(const std::string &title, std::vector<Label> ls, const std::string &noun,
		     const std::string &nouns)
{
	if (ls.empty()) {
		absent.push_back(title);
		return;
	}
	// Labels of equal time keep the order they came in; summary() relies on this sorting for its
	// first and last times.
	std::stable_sort(ls.begin(), ls.end(),
			 [](const Label &a, const Label &b) { return a.us < b.us; });
	std::vector<Placed> placed(ls.size());
	std::vector<int> parts(ls.size());
	for (size_t i = 0; i < ls.size(); i++)
		parts[i] = part(ax.x(ls[i].us));
	bool summed[3] = {false, false, false}; /* each part: its labels summed up */
	// One label that does not fit gives up its whole part, and the other parts are placed afresh.
	// Each further pass needs a newly summed part, so there are at most four passes.
	for (bool again = true; again;) {	/* until no part has a label left over */
		again = false;
		std::vector<Placed> done[3];
		for (size_t i = 0; i < ls.size(); i++) {
			const int pt = parts[i];
			if (summed[pt])
				continue;
			const double x = ax.x(ls[i].us);
			/* a write too long to show whole shows its count of bytes */
			const std::string brief =
			    ls[i].bytes >= 0 ? emu::count_of(ls[i].bytes, "byte") : "";
			bool fits = false;
			for (const std::string &text : {ls[i].text, brief})
				if (!fits && !text.empty() &&
				    place(x, room(x), chars(text) * char_w + 6, done[pt],
					  placed[i])) {
					// Set after place(), which clears the text when it fills in the position.
					placed[i].text = text;
					fits = true;
				}
			if (!fits) {
				summed[pt] = again = true;
				continue;
			}
			done[pt].push_back(placed[i]);
		}
	}
	size_t rows = 1;
	for (size_t i = 0; i < ls.size(); i++)
		if (!summed[parts[i]])
			rows = std::max(rows, placed[i].row + 1);
	// With one row the ticks would reach up to y + 14, the summary's own baseline; with two, h is
	// 36 and they span y + 27 to y + 33.
	if (summed[0] || summed[1] || summed[2]) /* the summary above the ticks */
		rows = std::max<size_t>(rows, 2);
	const double h = (double)rows * row_h + 10, base = y + h - 3;
	lane(title, h);
	for (size_t i = 0; i < ls.size(); i++) {
		const Placed &p = placed[i];
		if (summed[parts[i]])
			continue;
		const double ty = y + 4 + ((double)p.row + 1) * row_h - 3;
		std::string text_el =
		    p.left ? el("text", {{"x", at(p.x - 3)}, {"y", at(ty)}, {"text-anchor", "end"}},
				esc(p.text))
			   : el("text", {{"x", at(p.x + 3)}, {"y", at(ty)}}, esc(p.text));
		out += el("g", {{"class", ls[i].cls}},
			  tip(ls[i].tip) +
			      el("line", {{"x1", at(p.x)},
					  {"y1", at(base)},
					  {"x2", at(p.x)},
					  {"y2", at(ty - 9)}}) +
			      text_el) +
		       "\n";
	}
	for (int pt = 0; pt < 3; pt++)
		if (summed[pt])
			summary(ls, pt, noun, nouns, base);
	// Moved last, because the labels and summary() above are all drawn relative to the lane's top.
	y += h;
}

bool Picture::place(double x, std::pair<double, double> room, double w,
		    const std::vector<Placed> &done, Placed &p) const
{
	/* to the right where it fits there, else to the left */
	const bool rather_left = x + w > room.second;
	// The side counts before the row: all rows on the preferred side are tried before the first
	// row on the other.
	for (bool left : {rather_left, !rather_left})
		for (size_t r = 0; r < most_rows; r++) {
			/* the text itself, 3 px off its leader */
			const double x0 = left ? x - w : x + 3, x1 = left ? x - 3 : x + w;
			if (x0 < room.first || x1 > room.second)
				continue;
			bool clear = true;
			// Row 0 is the top and leaders rise from the lane's base, so a label's leader passes
			// through every row below its own.
			for (const Placed &q : done)
				if ((q.row == r && q.x0 < x1 + 4 && x0 < q.x1 + 4) ||
				    /* its leader would cross this label, or this one's it */
				    (q.row < r && q.x >= x0 - 1 && q.x <= x1 + 1) ||
				    (q.row > r && x >= q.x0 - 1 && x <= q.x1 + 1)) {
					clear = false;
					break;
				}
			if (clear) {
				p = {x, x0, x1, r, left, ""};
				return true;
			}
		}
	return false;
}

void Picture::summary(const std::vector<Label> &ls, int pt, const std::string &noun,
		      const std::string &nouns, double base)
{
	std::string ticks;
	size_t n = 0;
	long long bytes = 0;
	bool writes = false;
	double first = 0, last = 0, x_first = 0;
	const char *cls = "ev";
	for (const Label &l : ls) {
		const double x = ax.x(l.us);
		if (part(x) != pt)
			continue;
		if (n++ == 0) {
			first = l.us;
			x_first = x;
			cls = l.cls;
		}
		last = l.us;
		writes |= l.bytes >= 0;
		bytes += std::max(0LL, l.bytes);
		ticks += "M" + at(x) + " " + at(base) + "v-6";
	}
	std::string text = emu::count_of((long long)n, noun, nouns);
	if (writes)
		text += ", " + emu::count_of(bytes, "byte");
	const auto [lo, hi] = room(x_first);
	const double w = chars(text) * char_w + 6;
	const bool left = x_first + w > hi;
	// Text put to the left ends at hi, the room's right edge. If the room is narrower than w, it
	// starts at lo instead and runs over hi: lo 200, hi 300 and w 150 give x = 350.
	const double x = left ? std::max(lo + w, hi) : x_first;
	out += el("path", {{"class", std::string("ticks ") + cls}, {"d", ticks}}) +
	       el("text",
		  {{"class", std::string("summary ") + cls},
		   {"x", at(left ? x - 3 : x + 3)},
		   {"y", at(y + 4 + row_h - 3)},
		   {"text-anchor", left ? "end" : "start"}},
		  tip(text + " from " + ms(first) + " to " + ms(last) +
		      ", too close together to label each") +
		      esc(text)) +
	       "\n";
}

} // namespace page
