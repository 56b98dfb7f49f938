/*
 * A CPU for the simulated PC: Unicorn (QEMU's CPU as a library) runs a
 * .COM's own bytes in real mode, 386 instructions and all. Its IN and OUT
 * reach the PC's 8254 and port B, its INT 21h the PC's DOS services, and
 * IRQ 0 is served as a BIOS serves it. Time passes by what the program
 * executes: a cost per instruction and per port access.
 */
#ifndef SIM_CPU_CPU_H
#define SIM_CPU_CPU_H

#include <cstdint>
#include <vector>

#include "../pc.h"

namespace sim {

/* What the CPU's work takes, in nanoseconds. */
struct Cpu {
	double ns_per_instruction = 40;
	double ns_per_io = 250; /* an IN or OUT's port access, beyond its instruction */

	/* A fast PC: the wait polls counter 0 every microsecond or so. */
	static Cpu fast_pc();
	/* A slow 386: about 2 million instructions a second, 1 us a port access. */
	static Cpu slow_386();
};

/* Loads the .COM at PSP:0100 and runs it to its exit (or Ctrl-C) on the
 * PC, whose trace, writes and clock then tell what it did and when. A
 * ModelError when it does what this PC does not model (a port it lacks,
 * a DOS call beyond the few answered, a fault of the CPU), or runs past
 * the Config's time limit. */
Outcome run_com(Pc &pc, const std::vector<uint8_t> &com, const Cpu &cpu);

} // namespace sim

#endif
