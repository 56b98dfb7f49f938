/*
 * Millisecond wait timed on counter 0, whatever count it was left with:
 * the BIOS's 65536, or a faster one a game or a TSR set. Only counter-latch
 * commands and reads of its count are used, so the tick and channel 2 go on
 * untouched; the BIOS tick count is read, never written.
 *
 * The invariant: the wait never counts time that has not passed. The time
 * since the first poll is the fall of the position since then plus one
 * period (a half in mode 3) for each reload since then, and every figure
 * the wait learns of counter 0 is a lower bound: the period from the
 * highest positions the polls have shown, the reloads from the rises they
 * have seen and from the BIOS tick. What the polls cannot see (the top
 * counts that the IRQ 0 handler hides right after each reload) makes the
 * wait late, never early. The time is worked out afresh from the figures
 * at every poll, so a period learnt late counts for the reloads before it
 * too.
 *
 * Two exceptions, both taking the BIOS's 65536 (see period): a period
 * within 512 clocks of it, since a slow PC's handler and poll loop can
 * hide that many counts after each reload (a BIOS's handler takes some
 * 220 us on a 386 of 2 M instructions a second), so that a count really in
 * that band (65025 to 65535) makes the wait early by up to 512 clocks a
 * period; and polls spaced a period of it apart, which cannot tell.
 */
#include "../hw/pit.h"
#include "dosapi.h"
#include "include/io.h"
#include "internal.h"
#include "rt.h"

namespace rt {

namespace {

/* A period within this many clocks of the BIOS's 65536 is taken as 65536:
 * a slow PC's IRQ 0 handler and poll loop can hide that many counts after
 * each reload. */
const long kHiddenAtReload = 512;
/* Polls spaced a period or more apart see the tick move by at most this
 * much between them while they see no rise: the BIOS's 65536. */
const unsigned short kSpacedTicks = 2;
/* In mode 3, halves the tick may show fewer than the rises seen and still
 * be taken to follow counter 0 (one IRQ 0 a period). */
const long kTickLag = 4;
static_assert((PIT_MAX_COUNT - kHiddenAtReload) % 2 == 0,
	      "period() tests the period by the polls against an even edge");
/* The smallest fall before any fall is known. */
const unsigned short kNoFall = 0xFFFF;

/* A flag that the wait adds to its 32-bit sums: kept in 32 bits, so that
 * they read it whole, and set by a 16-bit store of 1, the upper half left
 * 0 as Counter0{} leaves it (the bytes of a 32-bit store saved). */
typedef unsigned short __attribute__((may_alias)) Low16;
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the low half comes first");
class Flag32
{
	unsigned long value; /* zero-initialized with its Counter0 */

public:
	void set()
	{
		*(Low16 *)&value = 1;
	}
	operator long() const
	{
		return (long)value;
	}
};

/*
 * Counter 0 as a clock. A position is the number of clocks before the next
 * reload, less one in mode 2 (so that 65536 fits 16 bits); in mode 3, the
 * count halved, before the end of the half under way.
 */
struct Counter0 {
	/* 1 in mode 3, where the count falls by 2 a clock and reloads twice a
	 * period; learnt once at start-up, kept by every wait */
	static unsigned char halve;

	unsigned short first;  /* position at the first poll */
	unsigned short last;   /* position at the latest poll */
	unsigned long reloads; /* rises seen since the first poll; halves in mode 3 */
	unsigned short top;    /* the highest position seen since the first reload;
				  mode 3: in halves that IRQ 0 did not start */
	bool known;	       /* the half under way began at a reload seen, and
				  (mode 3) the tick did not move there: its
				  positions count for top */
	Flag32 zero;	       /* 1 once position 0 is seen (mode 2: from the start) */
	unsigned short rise;   /* the biggest rise, at a reload */
	unsigned short step;   /* the smallest fall between two polls */
	unsigned short tick;   /* the BIOS tick just after the first poll */
	unsigned short ticks;  /* its moves since, read before the latest poll */
	unsigned short jump;   /* the most it moved between two polls */
};

unsigned char Counter0::halve;
Counter0 counter0;

/* Counter 0's count, latched: the command, then its low byte and its
 * high byte. */
unsigned short latched_count()
{
	const unsigned char latch = PM_SEL_COUNTER(0) | PM_ACCESS_LATCH;
#ifdef REAL_MODE
	unsigned short count;

	asm volatile("movb %2, %%al\n\toutb %%al, %3\n\t"
		     "inb %1, %%al\n\tmovb %%al, %%ah\n\tinb %1, %%al\n\txchgb %%al, %%ah"
		     : "=&a"(count)
		     : "N"(PORT_PIT_COUNTER0), "i"(latch), "N"(PORT_PIT_MODE));
	return count;
#else
	outb(latch, PORT_PIT_MODE);
	unsigned char lo = inb(PORT_PIT_COUNTER0);

	return lo | inb(PORT_PIT_COUNTER0) << 8;
#endif
}

unsigned short position()
{
	unsigned short count = latched_count();

	return Counter0::halve ? count >> 1 : count - 1;
}

/* The time since the last poll: a rise of the position is a reload, a fall
 * is time within a period (a half in mode 3). And what the poll shows of
 * the period and of the tick. */
void poll(Counter0 &c, unsigned short ticks, unsigned short now)
{
	unsigned short moved = ticks - c.ticks;

	if (moved > c.jump)
		c.jump = moved;
	c.ticks = ticks;
	if (now > c.last) {
		unsigned short rise = now - c.last;

		c.reloads++;
		c.known = !c.halve | !moved;
		/* not from before a fall is known: the first interval, from
		 * the poll before the loop, is shorter than the loop's */
		if (c.rise < rise && c.step != kNoFall)
			c.rise = rise;
	} else {
		unsigned short fell = c.last - now;

		if (fell < c.step)
			c.step = fell;
	}
	c.last = now;
	if (c.known && now > c.top)
		c.top = now;
	if (!now)
		c.zero.set();
}

/*
 * Reloads since the first poll (halves in mode 3), from below: the rises
 * seen, or as many as the BIOS tick shows when it follows counter 0 (one
 * IRQ 0 a period): polls held up, or spaced a period or more apart, miss
 * reloads that only the tick shows. It is read before each latch, so it
 * runs ahead of the reloads that came by one at most (QEMU raises IRQ 0 a
 * moment before its count shows the reload): one is taken off; in mode 3
 * k interrupts mean at least 2k - 1 halves. A tick slower than counter 0,
 * or none, shows fewer than the rises.
 */
long shown_by_tick(const Counter0 &c)
{
	return (c.ticks - 1L) * (1L << c.halve) - c.halve; /* ticks may be 0: no shift of -1 */
}

/*
 * The period in clocks, from below. Mode 2's is the highest position plus
 * one for the clock at 0. In mode 3 the half that IRQ 0 starts (OUT high)
 * is never shorter than the other and at most a clock longer, but the
 * handler may hide its top counts: the period is twice the other half's
 * highest position, plus one if a half has shown 0. The tick tells the
 * halves apart when it follows counter 0 (it moves at the reload that
 * starts the half OUT is high, whose positions are left out); otherwise
 * the highest position may be either half's, and the period is taken a
 * clock shorter.
 *
 * The BIOS's 65536: taken within 512 clocks of it by the counts, or by
 * the polls (a period, or a half, is about the biggest rise plus the
 * smallest fall, which tells it where a few polls a period cannot see its
 * top), or where the polls have seen no rise while the tick moved, by
 * never more than 2 between them: spaced a period or a half apart, their
 * counts falling slowly, they cannot tell the period.
 */
long period(const Counter0 &c, long shown)
{
	/* signed: nothing seen yet is 0 or -1, never a wrapped-round 65536 */
	long n = ((long)c.top << c.halve) + c.zero;

	if (c.halve && shown + kTickLag < (long)c.reloads)
		n--;
	/* The period by the polls, ((rise + step) << halve) - halve (a rise is
	 * kept only once a fall is known), is over the band's edge just when
	 * (rise + step) << halve is: the edge is even. */
	if (n > PIT_MAX_COUNT - kHiddenAtReload ||
	    (c.rise && (c.rise + (long)c.step) << c.halve > PIT_MAX_COUNT - kHiddenAtReload) ||
	    (!c.reloads && shown > 0 && c.jump <= kSpacedTicks))
		n = PIT_MAX_COUNT;
	return n;
}

/* Clocks since the first poll, from below: the fall of the position since
 * then, and a period (a half in mode 3, an odd number of them counting the
 * shorter half last) for each reload since then. Kept out of line: the
 * wait comes out smaller. */
__attribute__((noinline)) long elapsed(const Counter0 &c)
{
	long shown = shown_by_tick(c);
	long n = period(c, shown), reloads = c.reloads;

	if (shown > reloads)
		reloads = shown;
	return (long)c.first - c.last + (reloads * n >> c.halve);
}

} // namespace

void init_delay()
{
	outb(PM_SEL_READBACK | PM_RB_NO_COUNT | PM_RB_COUNTER(0), PORT_PIT_MODE);
	Counter0::halve = !(~inb(PORT_PIT_COUNTER0) & PM_MODE3); /* both mode bits set */
}

void delay(unsigned short ms)
{
	/* input clocks at 1193180 Hz, in 32 bits */
	const long goal = ms * (PIT_HZ / 1000) + ms * (PIT_HZ % 1000) / 1000;
	Counter0 &c = counter0;

	c = Counter0{};
	c.first = c.last = position();
	c.tick = dos::bios_ticks();
	c.step = kNoFall;
	if (!c.halve || !c.first) /* mode 2's position 0 is a clock of its own */
		c.zero.set();
	do {
		unsigned short ticks = dos::bios_ticks() - c.tick;

		poll(c, ticks, position());
	} while (elapsed(c) < goal);
}

} // namespace rt
