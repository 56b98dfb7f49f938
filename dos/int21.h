/*
 * The one way the DOS layer calls INT 21h (dos/intdos.S). DOS is 16-bit
 * code and keeps none of the upper halves of the 32-bit registers, nor
 * anything else the compiled code relies on: the routine saves and restores
 * all of that itself, so no call depends on how the compiler allocates
 * registers. What a call takes goes in as arguments (in EAX, EDX, ECX:
 * -mregparm=3); what DOS hands back comes out in dos::regs.
 */
#ifndef DOS_INT21_H
#define DOS_INT21_H

/* Where dos::Regs keeps each register: for intdos.S, checked below. */
#define REGS_AX 0
#define REGS_BX 2
#define REGS_ES 4
#define REGS_DX 6

#ifndef __ASSEMBLER__
namespace dos {

struct Regs {
	unsigned short ax, bx;
	unsigned short es; /* after BX, so that ES:BX is a far pointer */
	unsigned short dx;
};
static_assert(__builtin_offsetof(Regs, ax) == REGS_AX && __builtin_offsetof(Regs, bx) == REGS_BX &&
		  __builtin_offsetof(Regs, es) == REGS_ES &&
		  __builtin_offsetof(Regs, dx) == REGS_DX,
	      "intdos.S knows Regs by these offsets");

/* AX and BX as int21 takes them, in one 32-bit argument. */
constexpr unsigned long ax_bx(unsigned short ax, unsigned short bx = 0)
{
	return ax | (unsigned long)bx << 16;
}

/* AX, BX as dos::regs gets them back from DOS, and ES and DX. */
extern Regs regs;

/* INT 21h with AX and BX from AX_BX (see ax_bx), DX and CX the low
 * halves of those given (DS is the program's); regs gets AX, BX, ES and DX as DOS left them.
 * Nonzero (-1) if DOS set the carry flag. The shorter forms are the same
 * routine: the registers the call does not read are left as they are. */
int int21(unsigned long ax_bx, unsigned long dx, unsigned long cx);
int int21(unsigned long ax_bx, unsigned long dx);
int int21(unsigned long ax_bx);

} // namespace dos
#endif

#endif
