/* The runtime's bottom layer on MS-DOS: INT 21h and the segment's memory. */
#include "../hw/pit.h"
#include "../runtime/dosapi.h"

extern char _end[]; /* end of .bss, from the linker script */

namespace dos {

int write(unsigned short handle, const char *buf, unsigned short len)
{
	unsigned short ax;
	bool failed;

	asm volatile("int $0x21"
		     : "=a"(ax), "=@ccc"(failed)
		     : "a"(0x4000), "b"(handle), "c"(len), "d"(buf)
		     : "memory");
	return failed ? -1 : ax;
}

unsigned short devinfo(unsigned short handle)
{
	unsigned short dx;
	bool failed;

	asm volatile("int $0x21" : "=d"(dx), "=@ccc"(failed) : "a"(0x4400), "b"(handle) : "memory");
	return failed ? 0 : dx;
}

unsigned short bios_ticks()
{
	unsigned short t;

	/* FS is ours: the compiled code never uses it */
	asm volatile("movw %w1, %%fs\n\tmovw %%fs:%c2, %0"
		     : "=r"(t)
		     : "r"(BDA_SEG), "i"(BDA_TICKS));
	return t;
}

char *heap_base()
{
	return _end;
}

/* Leave 1 KiB below the caller's frame for the stack. */
char *heap_limit()
{
	return (char *)__builtin_frame_address(0) - 1024;
}

} // namespace dos
