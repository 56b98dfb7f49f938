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
/* room kept after each zoomed part's last event, for its label */
const double label_room_px = 240;

/* One label on a lane: at time us, the text, a tooltip, its CSS class;
 * for a write to standard output, its bytes (-1: not one), which stand
 * for its text where that does not fit whole. */
struct Label {
	double us;
	std::string text, tip;
	const char *cls = "ev";
	long long bytes = -1;
};

class Picture
{
public:
	explicit Picture(const Axis &axis) : ax(axis)
	{
	}
	/* A lane's band and title; the caller draws inside [y, y + h), then moves y. */
	void lane(const std::string &title, double h);
	/* A lane of labels on staircase rows, none crossed by another's
	 * leader; in a part of the axis where they do not all fit whole, a
	 * tick for each and a summary ("12 writes, 84 bytes"), each thing
	 * counted as `noun` (its plural `nouns`, or noun + "s"). */
	void labels(const std::string &title, std::vector<Label> ls, const std::string &noun,
		    const std::string &nouns = "");
	/* A line of small text at height dy from y. */
	void note(double dy, const std::string &text);
	/* One lane naming the lanes left out as they held nothing. */
	void absent_lane();

	const Axis &ax;
	std::string back;		 /* the lanes' bands, drawn under everything */
	std::string out;		 /* the SVG so far */
	double y = 4;			 /* where the next lane goes */
	std::vector<std::string> absent; /* lanes that had nothing to show */

private:
	/* A label placed: its leader at x, its text over [x0, x1] on a row
	 * (0 the top), to the left of x or the right. */
	struct Placed {
		double x = 0, x0 = 0, x1 = 0;
		size_t row = 0;
		bool left = false;
		std::string text; /* the label's, or its count of bytes */
	};
	/* The first row and side where a label w wide at x fits within room,
	 * neither overlapping one done nor crossing its leader nor crossed by
	 * it; false if none. */
	bool place(double x, std::pair<double, double> room, double w,
		   const std::vector<Placed> &done, Placed &p) const;
	/* The ticks of part pt's labels and the summary of them, on the top row. */
	void summary(const std::vector<Label> &ls, int pt, const std::string &noun,
		     const std::string &nouns, double base);

	/* The x range a label at x may take: its own zoomed part (or the
	 * squeezed wait), so that no label crosses the lane titles or the cut. */
	std::pair<double, double> room(double x) const;
	/* Which part of the axis x is in: 0 the start, 1 the squeezed wait, 2 the end. */
	int part(double x) const;

	int lanes_ = 0;
};

/* A byte or a port as 0x43, 0x3F8 (hw::hex); a time in ms, from µs. */
using hw::hex;
std::string ms(double us);

} // namespace page

#endif
