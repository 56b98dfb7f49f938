/* Sounds the speaker and ends without switching it off. */
#include "../../src/ports.h"

int main()
{
	outb(inb(0x61) | 0x03, 0x61);
	return 0;
}
