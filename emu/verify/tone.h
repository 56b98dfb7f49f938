/* The tone the program must play, named once for every judge. */
#ifndef VERIFY_TONE_H
#define VERIFY_TONE_H

#include "hw/pit.h"

namespace verify {

constexpr unsigned tone_count = 1403;			/* counter 2's count */
constexpr double tone_hz = (double)PIT_HZ / tone_count; /* 850.45 Hz */
constexpr double tone_tolerance_hz = 1.5;		/* a measured tone within this */

} // namespace verify

#endif
