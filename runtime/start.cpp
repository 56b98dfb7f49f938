/* What runs before and after main, and the Ctrl-C guard. */
#include "../hw/pit.h"
#include "dosapi.h"
#include "include/io.h"
#include "internal.h"
#include "rt.h"

#ifndef REAL_MODE
/* The host build, whose tests have a main of their own, compiles the
 * program's main under this name. */
int pitdemo_main();
#endif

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
	/* 1 if any output was lost, else STATUS (no branch: smaller) */
	return status ^ ((status ^ 1) & -(int)lost_output());
}

/* The program's main, by its link name: run is all that calls it. */
#ifdef REAL_MODE
int program_main() asm("main");
#else
static int program_main()
{
	return pitdemo_main();
}
#endif

int run()
{
	start();
	return finish(program_main());
}

#ifdef REAL_MODE
/* The .COM's entry comes here and never back: nothing of its registers
 * need be kept for it. */
void run_and_exit()
{
	dos::exit(run());
}
#endif

void on_break()
{
	/* the program's own switch-off never comes: do it here */
	outb(inb(PORT_PS2_CTRLB) & ~(PORTB_GATE2 | PORTB_SPEAKER), PORT_PS2_CTRLB);
}

} // namespace rt
