/* What runs before and after main, and the Ctrl-C guard. */
#include "../hw/pit.h"
#include "dosapi.h"
#include "include/io.h"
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

#ifdef REAL_MODE
/* The program's main, by its link name: run is all that calls it. */
int program_main() asm("main");

int run()
{
	start();
	return finish(program_main());
}
#endif

void on_break()
{
	/* the program's own switch-off never comes: do it here */
	outb(inb(PORT_PS2_CTRLB) & ~(PORTB_GATE2 | PORTB_SPEAKER), PORT_PS2_CTRLB);
}

} // namespace rt
