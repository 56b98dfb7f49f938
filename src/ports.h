/* The program's port byte operations: inb and outb, from the runtime. */
#ifndef PORTS_H
#define PORTS_H

#include <io.h>

#endif
