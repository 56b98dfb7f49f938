/*
 * The one way the DOS layer calls INT 21h (dos/intdos.S). DOS is 16-bit
 * code and keeps none of the upper halves of the 32-bit registers, nor
 * anything else the compiled code relies on: the routine saves and restores
 * all of that itself, so no call depends on how the compiler allocates
 * registers.
 */
#ifndef DOS_INT21_H
#define DOS_INT21_H

/* Where dos::Regs keeps each register: for intdos.S, checked below. */
#define REGS_AX 0
#define REGS_BX 2
#define REGS_ES 4
#define REGS_CX 6
#define REGS_DX 8

#ifndef __ASSEMBLER__
namespace dos {

struct Regs {
	unsigned short ax, bx; /* in and out */
	unsigned short es;     /* out; after BX, so that ES:BX is a far pointer */
	unsigned short cx;     /* in */
	unsigned short dx;     /* in and out */
};
static_assert(__builtin_offsetof(Regs, ax) == REGS_AX && __builtin_offsetof(Regs, bx) == REGS_BX &&
		  __builtin_offsetof(Regs, es) == REGS_ES &&
		  __builtin_offsetof(Regs, cx) == REGS_CX &&
		  __builtin_offsetof(Regs, dx) == REGS_DX,
	      "intdos.S knows Regs by these offsets");

/* What int21 hands DOS and gets back: one in static memory, which the
 * callers fill with short stores and need no frame for. */
extern Regs regs;

/* INT 21h with AX, BX, CX and DX from regs (DS is the program's); regs
 * gets AX, BX, DX and ES as DOS left them (CX keeps what was put in).
 * Nonzero (-1) if DOS set the carry flag. A register the call does not
 * read may be left unset. */
int int21();

} // namespace dos
#endif

#endif
