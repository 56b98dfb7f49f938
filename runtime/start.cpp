/* What runs before and after main, and the Ctrl-C guard. */
#include "include/io.h"
#include "dosapi.h"
#include "internal.h"
#include "rt.h"

namespace rt {

void start()
{
	init_stdout();
	init_heap();
	init_delay();
	dos::hook_break();
}

int finish(int status)
{
	flush();
	return lost_output() ? 1 : status;
}

void on_break()
{
	/* the program's own switch-off never comes: do it here */
	outb(inb(0x61) & 0xFC, 0x61);
}

} // namespace rt
