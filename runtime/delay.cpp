/*
 * Millisecond wait timed on counter 0, whatever count it was left with:
 * the BIOS's 65536, or a faster one a game or a TSR set. Only counter-latch
 * commands and reads of its count are used, so the tick and channel 2 go on
 * untouched; the BIOS tick count is read, never written.
 *
 * Each poll turns the latched count into a position before the next reload
 * (pit_position). A fall since the last poll is time gone by; a rise means
 * a reload came between, credited as the period (one half in mode 3) less
 * the rise: the highest position the counts have shown (one more for a
 * half that has shown position 0), or more where a steady poll loop (its
 * last two intervals alike) tells more: its interval less the rise. The
 * counts alone never make the wait early; the intervals alone come up
 * short by the IRQ 0 handler's time at each reload, and are taken only
 * from a steady loop, which may keep step with the counter and never see
 * its top.
 *
 * Polls may miss whole periods (held up, or spaced a period or more
 * apart). When the BIOS tick follows counter 0 it counts those periods:
 * ticks beyond the reloads seen, less one for the tick that may lead the
 * poll, are added at the learnt period. A tick slower than counter 0 (a TSR
 * chaining the BIOS clock) or none (IRQ 0 masked) adds nothing. Until a
 * period is learnt it is taken as 65536, but only while the tick has never
 * moved by more than 2 between polls: a fast tick over an unknown period
 * adds nothing until the period is known.
 *
 * Limits: a tick slower than counter 0 cannot show the periods a held-up
 * poll missed, so the wait ends late by as much; so does a tick that loses
 * interrupts while the program is held up (an emulator's, under load). Before a period is
 * learnt, polls spaced a whole fast period apart, under a tick that follows
 * the counter and so moves once a poll, would have their periods taken as
 * 65536 clocks.
 */
#include "../hw/pit.h"
#include "dosapi.h"
#include "include/io.h"
#include "internal.h"
#include "rt.h"

namespace rt {

namespace {

unsigned short halve; /* 1 in mode 3, where the count falls by 2 each clock */

long position()
{
	unsigned char lo;

	outb(PM_SEL_COUNTER(0) | PM_ACCESS_LATCH, PORT_PIT_MODE);
	lo = inb(PORT_PIT_COUNTER0);
	return pit_position(lo | inb(PORT_PIT_COUNTER0) << 8, halve);
}

} // namespace

void init_delay()
{
	outb(PM_SEL_READBACK | PM_RB_NO_COUNT | PM_RB_COUNTER(0), PORT_PIT_MODE);
	halve = (inb(PORT_PIT_COUNTER0) & PM_MODE3) == PM_MODE3;
}

void delay(unsigned short ms)
{
	/* input clocks at 1193180 Hz, in 32 bits */
	unsigned long goal = ms * (PIT_HZ / 1000) + ms * (PIT_HZ % 1000) / 1000, done;
	long last = position(), now, fell, part;
	long fine = 0; /* clocks the polls account for */
	/* the highest position seen: the reload period (its half in mode 3)
	 * from below, one short for a half that ends at position 0 */
	long top = last;
	/* bit n: position 0 seen in a half of parity n (mode 3: in both for
	 * 65536 and 65535, in the longer one of any other odd count) */
	unsigned char zeros = 0;
	/* the reload period learnt, and its last half in mode 3; 65536 until
	 * then (the half, whole again in mode 3) */
	long half = PIT_TICK_COUNT >> halve, period = half << halve, same;
	/* the last two intervals without a reload (the one, before there are
	 * two; none before it) */
	long newer = period, older = 0;
	unsigned short reloads = 0; /* reloads seen, halves in mode 3 */
	unsigned short tick = dos::bios_ticks(), moved;
	short missed = -1; /* ticks beyond the periods seen, less one */

	do {
		now = position();
		if (now > top)
			top = now;
		if (!now)
			/* an odd count's longer half is the latest to show 0:
			 * polls held up over a half swap the halves' parity
			 * (top is at most 65536: its low 16 bits tell 32767) */
			zeros = ((unsigned short)top == PIT_TICK_COUNT / 2 - 1 ? zeros : 0) |
				((reloads & 1) + 1); /* 1 << parity */
		fell = last - now;
		last = now;
		if (fell >= 0) {
			older = newer;
			newer = fell;
		} else {
			/* the period, or this half of it: as a steady poll loop
			 * (its last two intervals alike) tells it, but no less
			 * than the counts have shown */
			part = newer == older ? newer - fell : 0;
			same = top + (zeros >> (reloads & 1) & 1);
			if (part < same)
				part = same;
			/* within 64 clocks of the BIOS's 65536 it is taken as
			 * that: the IRQ 0 handler at each reload hides the top
			 * counts (by tens of clocks on a busy emulator), and 64
			 * clocks at each of 73 reloads in 4 s is under 4 ms for
			 * a count really that near; nor is a period ever more */
			if (part > (PIT_MAX_COUNT - 64) >> halve)
				part = PIT_MAX_COUNT >> halve;
			period = halve ? half + part : part;
			half = part;
			fell += part;
			if (!(++reloads & halve))
				missed--;
		}
		fine += fell;

		moved = tick;
		tick = dos::bios_ticks();
		moved = tick - moved;
		missed += moved;
		/* a jump may be a fast tick: then no period until one is learnt */
		if ((short)moved > 2 && reloads <= halve)
			period = half = 0;

		done = fine;
		if (missed > 0)
			done += (unsigned long)missed * period;
	} while (done < goal);
}

} // namespace rt
