#include "picture.h"

#include <algorithm>
#include <cmath>

#include "cp866.h"
#include "html.h"
#include "svg.h"

namespace page {

namespace {

const double row_h = 13, char_w = 6.1;
/* a lane's labels drawn at most, half from each end; its title counts the rest */
const size_t most_labels = 400;

size_t chars(const std::string &s)
{
	size_t n = 0;
	for (unsigned char c : s)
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
	out += el("rect", {{"class", "band" + std::to_string(lanes_++ % 2)},
			   {"x", "0"},
			   {"y", at(y)},
			   {"width", num(picture_width, 0)},
			   {"height", at(h)}}) +
	       el("text", {{"class", "lane"}, {"x", "6"}, {"y", at(y + std::min(h, 26.0) / 2 + 4)}},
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
	out +=
	    el("text", {{"class", "small"}, {"x", num(label_w, 0)}, {"y", at(y + dy)}}, esc(text)) +
	    "\n";
}

void Picture::labels(std::string title, std::vector<Label> ls)
{
	std::stable_sort(ls.begin(), ls.end(),
			 [](const Label &a, const Label &b) { return a.us < b.us; });
	if (ls.size() > most_labels) {
		title += " (" + std::to_string(ls.size() - most_labels) + " more not drawn)";
		ls.erase(ls.begin() + most_labels / 2, ls.end() - most_labels / 2);
	}
	struct Placed {
		double x, anchor;
		size_t row;
		bool left;
		std::string text;
	};
	std::vector<double> row_end; /* right end of the last label on each row */
	std::vector<Placed> placed;
	for (const Label &l : ls) {
		const double x = ax.x(l.us);
		const auto [lo, hi] = room(x);
		std::string text = l.text;
		double w = chars(text) * char_w + 6;
		bool left = x + w > hi && x - w >= lo;
		if (x + w > hi && x - w < lo) { /* fits on neither side: cut to the wider */
			left = x - lo > hi - x;
			double fit = (left ? x - lo : hi - x) - 6;
			text = emu::utf8_clip(text, (size_t)std::max(1.0, fit / char_w - 3));
			w = chars(text) * char_w + 6;
		}
		double x0 = left ? x - w : x, x1 = left ? x : x + w;
		size_t r = 0;
		while (r < row_end.size() && row_end[r] > x0)
			r++;
		if (r == row_end.size()) {
			if (row_end.size() < 16)
				row_end.push_back(0);
			else /* crowded: the row that frees first */
				r = std::min_element(row_end.begin(), row_end.end()) -
				    row_end.begin();
		}
		row_end[r] = x1 + 4;
		placed.push_back({x, left ? x - 3 : x + 3, r, left, text});
	}
	const double h = std::max<size_t>(row_end.size(), 1) * row_h + 10, base = y + h - 3;
	lane(title, h);
	for (size_t i = 0; i < ls.size(); i++) {
		const Placed &p = placed[i];
		const double ty = y + 4 + (p.row + 1) * row_h - 3;
		std::string text_el =
		    p.left
			? el("text", {{"x", at(p.anchor)}, {"y", at(ty)}, {"text-anchor", "end"}},
			     esc(p.text))
			: el("text", {{"x", at(p.anchor)}, {"y", at(ty)}}, esc(p.text));
		out += el("g", {{"class", ls[i].cls}},
			  tip(ls[i].tip) +
			      el("line", {{"x1", at(p.x)},
					  {"y1", at(base)},
					  {"x2", at(p.x)},
					  {"y2", at(ty - 9)}}) +
			      text_el) +
		       "\n";
	}
	y += h;
}

} // namespace page
