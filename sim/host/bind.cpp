/*
 * The bottom layer of the host build: what real-mode code does with IN,
 * OUT and INT 21h, handed to the simulated PC of the run under way.
 */
#include "../../runtime/dosapi.h"
#include "../../runtime/include/io.h"
#include "current.h"

unsigned char inb(unsigned short port)
{
	return sim::current()->in(port);
}

void outb(unsigned char v, unsigned short port)
{
	sim::current()->out(port, v);
}

namespace dos {

int write(unsigned short handle, const char *buf, unsigned short len)
{
	return sim::current()->dos_write(handle, buf, len);
}

unsigned short devinfo(unsigned short handle)
{
	return sim::current()->dos_devinfo(handle);
}

unsigned short bios_ticks()
{
	return sim::current()->bios_ticks();
}

void hook_break()
{
	sim::current()->dos_hook_break();
}

char *heap_base()
{
	return sim::current()->heap_base();
}

char *heap_limit()
{
	return sim::current()->heap_limit();
}

} // namespace dos
