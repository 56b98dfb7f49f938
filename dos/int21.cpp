/* The runtime's bottom layer on MS-DOS: INT 21h, the BIOS tick and the segment's memory. */
#include "../dos/int21.h"

#include "../hw/pit.h"
#include "../runtime/dosapi.h"

extern char _end[]; /* end of .bss, from the linker script */

extern "C" {
void int23();			/* the INT 23h handler, dos/crt0.S */
extern unsigned short old23[2]; /* where it goes on: offset, segment */
}

namespace dos {

Regs regs;

namespace {

/* What the stack may take below where start-up finds it. */
const unsigned kStackReserve = 1024;

} // namespace

int write(unsigned short handle, const char *buf, unsigned short len)
{
	return int21(ax_bx(0x4000, handle), (unsigned long)buf, len) ? -1 : regs.ax;
}

unsigned short devinfo(unsigned short handle)
{
	return ~int21(ax_bx(0x4400, handle)) & regs.dx; /* 0 on carry */
}

void hook_break()
{
	int21(ax_bx(0x3523));
	old23[0] = regs.bx;
	old23[1] = regs.es;
	int21(ax_bx(0x2523), (unsigned long)int23);
}

void exit(unsigned char status)
{
	asm volatile("movb $0x4c, %%ah\n\tint $0x21" : : "a"(status));
	__builtin_unreachable();
}

unsigned short bios_ticks()
{
	unsigned short t;

	/* FS is ours: the compiled code never uses it */
	asm volatile("pushw %1\n\tpopw %%fs\n\tmovw %%fs:%c2, %0"
		     : "=r"(t)
		     : "i"(BDA_SEG), "i"(BDA_TICKS));
	return t;
}

char *heap_base()
{
	return _end;
}

char *heap_limit()
{
	char *limit;

	/* the stack pointer as start-up finds it, less the reserve, taken off
	 * its second byte: SP is above _end, which com.ld holds at 1 KiB or
	 * more, so nothing borrows from the upper half */
	static_assert(kStackReserve == 0x400, "com.ld checks _end against this reserve");
	asm("movl %%esp, %0\n\tsubb %1, %h0" : "=Q"(limit) : "i"(kStackReserve >> 8));
	return limit;
}

} // namespace dos
