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
#include <vector>

#include "qemu.h"

namespace verify {

/* Counter 0 in a case: the reload it set (or the BIOS's) and its mode,
 * until the program writes a count of its own (set). */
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
	/* The time, in clocks on a scale of the run's own, of the next count
	 * read, after these edges. QEMU tells of an edge a moment before the
	 * count shows its reload, or some polls after: a read is never taken
	 * as before the last one, nor as a period after it when one edge
	 * alone came between and the counts show no reload (so a poll held up
	 * for one to one and a half periods is taken as that much shorter). */
	int64_t next(unsigned count, const emu::Irq0Edges &e);
	/* Counter 0 set anew by the program (its count written, after these
	 * edges): from the last read's time it counts down from this reload. */
	void set(unsigned count, bool mode3, const emu::Irq0Edges &e);
	/* The end of the period these edges fall in, in clocks. */
	int64_t period_end(const emu::Irq0Edges &e) const
	{
		return base_ + (reloads(e) - base_reloads_) * period_;
	}

private:
	bool mode3_;
	long period_;
	bool started_ = false;
	int64_t last_ = 0, last_reloads_ = 0;
	int64_t base_ = 0, base_reloads_ = 0; /* where the reload now in force began */
};

/* A count the program wrote to counter 0 whole, after ports[after], in the
 * mode its control word (or the case) set; the edges after it. */
struct Counter0Setting {
	size_t after;
	unsigned count;
	bool mode3;
	emu::Irq0Edges edges;
};
std::vector<Counter0Setting> counter0_settings(const emu::QemuCase &c, const emu::ProgramTrace &tr);

/* Sets every time in the trace (ports, DOS calls, the end) in µs since the
 * program started. An access that is no reading of counter 0 is placed at
 * the next one, within the period its IRQ 0 edges allow. */
void set_guest_times(const emu::QemuCase &c, emu::ProgramTrace &tr);

} // namespace verify

#endif
