/*
 * Maps times in microseconds to x positions and back, over two stretches at one scale and a narrow
 * one between them; make picks the layout that x, us_at and ticks then read.
 */
#include <algorithm>
#include <cmath>

#include "axis.h"

namespace page {

Axis Axis::make(double left, double width, double a0, double a1, double c0, double c1)
{
	Axis a;
	a.left = left;
	a.a0 = a0;
	a.c1 = std::max(c1, a0 + 1);
	double zoomed = (a1 - a0) + (c1 - c0);
	// For times 0, 100, 1000 and 1100 the zoomed parts total 200 and the gap of 900 exceeds 400,
	// so it is squeezed: at width 800 it gets 180 px, leaving 3.1 px per us.
	if (c0 > a1 && c0 - a1 > 2 * zoomed) {
		a.a1 = a1;
		a.c0 = c0;
		a.squeezed = squeeze_width(width);
		a.px_per_us = (width - a.squeezed) / zoomed;
	} else {
		// With a1 and c0 both at c1, times up to the end take x's first branch.
		a.a1 = a.c0 = a.c1;
		a.px_per_us = width / (a.c1 - a0);
	}
	return a;
}

double Axis::squeeze_width(double width)
{
	return std::min(180.0, width / 4);
}

double Axis::x(double us) const
{
	if (us <= a1)
		return left + (us - a0) * px_per_us;
	double xa = left + (a1 - a0) * px_per_us;
	if (us < c0)
		return xa + (us - a1) / (c0 - a1) * squeezed;
	return xa + squeezed + (us - c0) * px_per_us;
}

double Axis::us_at(double px) const
{
	double xa = left + (a1 - a0) * px_per_us;
	if (px <= xa)
		return a0 + (px - left) / px_per_us;
	if (px < xa + squeezed)
		return a1 + (px - xa) / squeezed * (c0 - a1);
	return c0 + (px - xa - squeezed) / px_per_us;
}

std::vector<double> Axis::ticks(double from_us, double to_us, double gap) const
{
	std::vector<double> t;
	double step = 1;

	// Without a positive scale no step would reach gap, and the loop below would not end.
	if (px_per_us <= 0)
		return t;

	// Steps go 1, 2, 5, 10, 20 and so on: at 0.03 px per us and a gap of 50, 1000 gives 30 px and
	// 2000 gives 60, so 2000 is taken.
	for (double m = 1; step * px_per_us < gap; m *= 10)
		for (double k : {1.0, 2.0, 5.0})
			if (step * px_per_us < gap)
				step = k * m;
	for (long k = (long)std::ceil(from_us / step); k * step <= to_us + 1e-6; k++)
		t.push_back(k * step);
	return t;
}

} // namespace page
