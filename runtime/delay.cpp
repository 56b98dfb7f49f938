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

bool mode3;	/* square wave: the count falls by 2 each clock */

unsigned short count0()
{
	unsigned char lo;

	outb(0x00, 0x43);	/* latch counter 0 */
	lo = inb(0x40);
	return lo | inb(0x40) << 8;
}

} // namespace

void init_delay()
{
	outb(0xE2, 0x43);	/* read back counter 0's status */
	mode3 = ((inb(0x40) >> 1) & 3) == 3;
}

void delay(unsigned short ms)
{
	/* input clocks at 1193180 Hz, in 32 bits */
	unsigned long want = ms * 1193UL + ms * 180UL / 1000;
	unsigned long gone = 0;
	unsigned short last = count0();

	while (gone < want) {
		unsigned short now = count0();
		unsigned short fell = last - now;

		/* polls come far less than half a period (27 ms) apart */
		gone += mode3 ? fell / 2 : fell;
		last = now;
	}
}

} // namespace rt
