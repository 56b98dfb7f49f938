/*
 * The guest's clock in a QEMU run, rebuilt from what QEMU shows of
 * counter 0: its count (latched by the program, or by the stand-in at
 * the start and at each DOS call), with the reload the case set, and
 * IRQ 0's level changes, which are its reloads. QEMU on -icount keeps
 * that clock whatever the host does; the trace's own timestamps are the
 * host's and are never read.
 */
#ifndef VERIFY_GUEST_CLOCK_H
#define VERIFY_GUEST_CLOCK_H

#include <cstdint>

#include "qemu.h"

namespace verify {

/* Counter 0 in a case: the reload it set (or the BIOS's) and its mode. */
class Counter0Clock
{
public:
	explicit Counter0Clock(const emu::QemuCase &c);

	/* Clocks between two reloads (a half period in mode 3). */
	long period() const
	{
		return period_;
	}
	/* Reloads up to a point, from IRQ 0's level changes: each rise in
	 * mode 2, each rise and fall in mode 3. */
	int64_t reloads(const emu::Irq0Edges &e) const;
	/* The time, in clocks on a scale of the run's own, of a count read
	 * after these edges. Never before `after` (a read at the very clock
	 * of a reload may come before QEMU tells of the reload). */
	int64_t clocks(unsigned count, const emu::Irq0Edges &e, int64_t after) const;

private:
	bool mode3_;
	long period_;
};

/* Sets every time in the trace (ports, DOS calls, the end) in µs since the
 * program started. An access that is no reading of counter 0 is placed at
 * the next one, within the period its IRQ 0 edges allow. */
void set_guest_times(const emu::QemuCase &c, emu::ProgramTrace &tr);

} // namespace verify

#endif
