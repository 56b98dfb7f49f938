/* The timeline's drawing surface: lanes stacked from the top, each a band
 * with its title, and labels on staircase rows within their part of the axis. */
#ifndef PAGE_PICTURE_H
#define PAGE_PICTURE_H

#include <string>
#include <utility>
#include <vector>

#include "../../hw/hex.h"
#include "axis.h"

namespace page {

const double picture_width = 1120, label_w = 200, right_pad = 16;

/* One label on a lane: at time us, the text, a tooltip, its CSS class. */
struct Label {
	double us;
	std::string text, tip;
	const char *cls = "ev";
};

class Picture
{
public:
	explicit Picture(const Axis &axis) : ax(axis)
	{
	}
	/* A lane's band and title; the caller draws inside [y, y + h), then moves y. */
	void lane(const std::string &title, double h);
	/* A lane of labels on staircase rows, at most a few hundred drawn. */
	void labels(std::string title, std::vector<Label> ls);
	/* A line of small text at height dy from y. */
	void note(double dy, const std::string &text);

	const Axis &ax;
	std::string out; /* the SVG so far */
	double y = 4;	 /* where the next lane goes */

private:
	/* The x range a label at x may take: its own zoomed part (or the
	 * squeezed wait), so that no label crosses the lane titles or the cut. */
	std::pair<double, double> room(double x) const;

	int lanes_ = 0;
};

/* A byte or a port as 0x43, 0x3F8 (hw::hex); a time in ms, from µs. */
using hw::hex;
std::string ms(double us);

} // namespace page

#endif
