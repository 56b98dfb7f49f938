/* One byte in from, or out to, an x86 I/O port. */
#ifndef IO_H
#define IO_H

#ifdef REAL_MODE
static inline unsigned char inb(unsigned short port)
{
	unsigned char v;

	asm volatile("inb %1, %0" : "=a"(v) : "dN"(port));
	return v;
}

static inline void outb(unsigned char v, unsigned short port)
{
	asm volatile("outb %0, %1" : : "a"(v), "dN"(port));
}
#else
/* Host builds: the simulated PC answers. */
unsigned char inb(unsigned short port);
void outb(unsigned char v, unsigned short port);
#endif

#endif
