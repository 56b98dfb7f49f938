/*
 * The bottom layer under the runtime: the DOS services it asks for and the
 * memory it may use. Real DOS answers through INT 21h (dos/), the
 * simulated PC through its models (sim/).
 */
#ifndef DOSAPI_H
#define DOSAPI_H

namespace dos {

/* INT 21h AH=40h: bytes written, or -1 on error. */
int write(unsigned short handle, const char *buf, unsigned short len);
/* INT 21h AX=4400h: the device information word, 0 on error. */
unsigned short devinfo(unsigned short handle);
/* The low word of the BIOS's tick count (0040:006C), which IRQ 0 keeps. */
unsigned short bios_ticks();
#ifdef REAL_MODE
/* INT 21h AH=4Ch: DOS ends the program with this exit status. */
[[noreturn]] void exit(unsigned char status);
#endif
/* Have rt::on_break run before DOS ends the program on Ctrl-C. */
void hook_break();
/* Free memory for the heap: [heap_base(), heap_limit()), the base
 * word-aligned. Asked once, by start-up, with the stack near its top: the
 * limit leaves the stack its reserve below that. */
char *heap_base();
char *heap_limit();

} // namespace dos

#endif
