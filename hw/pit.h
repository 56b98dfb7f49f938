/*
 * PC/AT timer hardware, named once for the runtime, the simulated PC and
 * the verifier: the 8254 at ports 0x40-0x43, port B at 0x61 (which gates
 * counter 2 and connects it to the speaker), and the BIOS's tick count.
 * Plain C++ that builds for real mode and for the host; the names alone
 * also serve assembly.
 */
#ifndef HW_PIT_H
#define HW_PIT_H

#define PIT_HZ 1193180L	     /* the 8254's input clock */
#define PIT_MAX_COUNT 65536L /* what a count of 0 stands for */

/* 8254 ports */
#define PORT_PIT_COUNTER0 0x40
#define PORT_PIT_COUNTER1 0x41
#define PORT_PIT_COUNTER2 0x42
#define PORT_PIT_MODE 0x43 /* control words and commands; write only */

/* Control word: counter in bits 7-6, access in 5-4, mode in 3-1, BCD in 0. */
#define PM_SEL_COUNTER(n) ((n) << 6)
#define PM_SEL_READBACK (3 << 6)
#define PM_ACCESS_LATCH (0 << 4) /* counter-latch command */
#define PM_ACCESS_LSB (1 << 4)
#define PM_ACCESS_MSB (2 << 4)
#define PM_ACCESS_WORD (3 << 4) /* low byte, then high byte */
#define PM_ACCESS_MASK (3 << 4)
#define PM_MODE2 (2 << 1) /* rate generator */
#define PM_MODE3 (3 << 1) /* square wave */
#define PM_MODE_MASK (7 << 1)
#define PM_BCD 0x01

/* Read-back command: bit 5 clear latches counts, bit 4 clear latches
 * status bytes, of the counters selected in bits 3-1. */
#define PM_RB_NO_COUNT 0x20
#define PM_RB_NO_STATUS 0x10
#define PM_RB_COUNTER(n) (2 << (n))

/* Status byte */
#define PIT_STATUS_OUT 0x80
#define PIT_STATUS_NULL_COUNT 0x40
/* bits 5-0 repeat the control word's access, mode and BCD */

/* Port B */
#define PORT_PS2_CTRLB 0x61
#define PORTB_GATE2 0x01   /* gate of counter 2 */
#define PORTB_SPEAKER 0x02 /* speaker follows counter 2's OUT */
#define PORTB_REFRESH 0x10 /* read only: toggles with memory refresh */
#define PORTB_OUT2 0x20	   /* read only: counter 2's OUT */

/* BIOS data area: IRQ 0's count since midnight, a dword at 0040:006C */
#define BDA_SEG 0x0040
#define BDA_TICKS 0x006C
#define PIT_TICK_COUNT 65536L /* the BIOS's count for counter 0: 18.2 Hz */

#ifndef __ASSEMBLER__
/*
 * Counter 0 as a clock. A latched count, as a position in clocks before the
 * counter's next reload. In mode 2 the count 0 stands for 65536. In mode 3,
 * where the counter falls by 2 each clock, the count is halved, and 0 is
 * the last clock of a half: an odd count shows it at the end of its longer
 * half, the count 65536 on its reload, the same place one clock on.
 */
static inline long pit_position(unsigned short count, unsigned char mode3)
{
	/* 0 - 1 in 16 bits is 65535: one short of 65536 */
	return mode3 ? (long)(count >> 1) : (long)(unsigned short)(count - 1) + 1;
}

/* Clocks between two reloads (a half period in mode 3) for a count; the
 * count 0 stands for 65536. */
static inline long pit_period(unsigned long count, unsigned char mode3)
{
	return (count ? (long)count : PIT_MAX_COUNT) >> mode3;
}

/* Clocks from one position to a later one when the counter reloads every
 * `period` clocks (its count, halved in mode 3) and at most one reload
 * came between them. */
static inline long pit_elapsed(long last, long now, long period)
{
	long fell = last - now;

	return fell < 0 ? fell + period : fell;
}
#endif

#endif
