/*
 * INT 21h for the CPU: the calls our QEMU stand-in answers, served by the
 * simulated PC's DOS services over the guest's registers and memory.
 */
#ifndef SIM_CPU_DOS_H
#define SIM_CPU_DOS_H

#include "../pc.h"
#include "engine.h"

namespace sim {

/* One INT 21h call, the registers as the program left them. The exit
 * status when the call ends the program, else -1. A ModelError for a call
 * not answered; EndedByCtrlC out of the PC when DOS notices Ctrl-C. */
int int21(Engine &e, Pc &pc);

} // namespace sim

#endif
