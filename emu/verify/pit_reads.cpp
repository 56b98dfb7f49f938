/*
 * Extracts a control word's mode, folding 6 to 2 and 7 to 3.
 */
#include "pit_reads.h"

#include "hw/pit.h"

namespace verify {

unsigned pit_mode(unsigned control)
{
	const unsigned mode = (control & PM_MODE_MASK) >> 1;

	return mode > 5 ? mode - 4 : mode;
}

} // namespace verify
