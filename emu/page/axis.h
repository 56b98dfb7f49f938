/* The timeline's x axis: the start-up and the end zoomed, the long wait
 * between them squeezed into a fixed width. */
#ifndef PAGE_AXIS_H
#define PAGE_AXIS_H

#include <vector>

namespace page {

struct Axis {
	double left = 0;       /* x of time a0 */
	double a0 = 0, a1 = 0; /* zoomed: from the start to the wait */
	double c0 = 0, c1 = 0; /* zoomed: the wait's end to the exit */
	double px_per_us = 0;  /* in both zoomed parts */
	double squeezed = 0;   /* width of the wait, [a1, c0]; 0: one plain scale */

	/* An axis over [a0, c1] that is width wide, squeezing [a1, c0] when
	 * it is longer than the two zoomed parts together. */
	static Axis make(double left, double width, double a0, double a1, double c0, double c1);
	/* The squeezed wait's width on an axis width wide. */
	static double squeeze_width(double width);
	double x(double us) const;
	double us_at(double x) const; /* the inverse */
	double right() const
	{
		return x(c1);
	}
	bool in_squeezed(double us) const
	{
		return squeezed > 0 && us > a1 && us < c0;
	}
	/* The tick times of a zoomed part, at a round step at least gap px apart. */
	std::vector<double> ticks(double from_us, double to_us, double gap) const;
};

} // namespace page

#endif
