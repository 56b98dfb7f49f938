/*
 * Ctrl-C and the like for the harness tools: the signal only sets a flag,
 * the running emulator is ended and the tool's folders are removed on the
 * way out instead of being left behind.
 */
#ifndef EMU_INTERRUPT_H
#define EMU_INTERRUPT_H

namespace emu {

/* From now on SIGINT, SIGTERM and SIGHUP set the flag instead of ending us. */
void catch_interrupts();

/* The signal that came, or 0. */
int interrupted();

} // namespace emu

#endif
