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
	Regs &r = regs;

	r.ax = 0x4000;
	r.bx = handle;
	r.cx = len;
	r.dx = (unsigned short)(unsigned long)buf;

	return int21() ? -1 : r.ax;
}

unsigned short devinfo(unsigned short handle)
{
	Regs &r = regs;

	r.ax = 0x4400;
	r.bx = handle;

	return ~int21() & r.dx; /* 0 on carry */
}

void hook_break()
{
	Regs &r = regs;

	r.ax = 0x3523;
	int21();
	old23[0] = r.bx;
	old23[1] = r.es;
	r.ax = 0x2523;
	r.dx = (unsigned short)(unsigned long)int23;
	int21();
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
	char *sp;

	/* the stack pointer as start-up finds it (no frame pointer needed) */
	asm("movl %%esp, %0" : "=r"(sp));
	return sp - kStackReserve;
}

} // namespace dos
