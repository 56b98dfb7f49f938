/*
 * Millisecond wait timed on counter 0, which the BIOS runs freely with
 * the count 65536 for its clock tick. Only counter-latch commands and
 * reads of its count are used, so the tick and channel 2 go on untouched.
 */
#include "../src/ports.h"
#include "internal.h"
#include "rt.h"

namespace rt {

namespace {

unsigned char halve; /* 1 in mode 3, where the count falls by 2 each clock */

unsigned short count0()
{
	unsigned char lo;

	outb(0x00, 0x43); /* latch counter 0 */
	lo = inb(0x40);
	return lo | inb(0x40) << 8;
}

} // namespace

void init_delay()
{
	outb(0xE2, 0x43); /* read back counter 0's status */
	halve = ((inb(0x40) >> 1) & 3) == 3;
}

void delay(unsigned short ms)
{
	/* input clocks at 1193180 Hz, in 32 bits */
	long left = ms * 1193L + ms * 9L / 50;
	unsigned short last = count0(), now;

	while (left > 0) {
		now = count0();
		/* polls come far less than half a period (27 ms) apart */
		left -= (unsigned short)(last - now) >> halve;
		last = now;
	}
}

} // namespace rt
