/* Sounds the speaker, then does what DOS does on Ctrl-C: raises INT 23h. */
#include "../../src/ports.h"

int main()
{
	outb(inb(0x61) | 0x03, 0x61);
	asm volatile("int $0x23");
	return 0;
}
