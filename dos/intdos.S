/*
 * int dos::int21(ax_bx, dx, cx): -1 if DOS set the carry flag, else 0;
 * what DOS hands back in AX, BX, ES and DX goes to dos::regs. No call the
 * DOS layer makes returns anything in CX: it is not kept.
 * The compiled code wants EBX, ESI, EDI and EBP kept whole, DS = ES = SS,
 * the upper half of ESP clear and the direction flag clear; DOS promises
 * none of it, so all of it is put back here.
 */
#include "int21.h"

/* stosw walks regs in this order */
#if REGS_AX != 0 || REGS_BX != 2 || REGS_ES != 4 || REGS_DX != 6
#error "intdos.S walks dos::Regs as AX, BX, ES, DX, a word each"
#endif

	.code16
	.text
	/* int21(ax_bx, dx, cx) and its shorter forms: one routine */
	.globl	_ZN3dos5int21Emmm, _ZN3dos5int21Emm, _ZN3dos5int21Em
_ZN3dos5int21Emmm:
_ZN3dos5int21Emm:
_ZN3dos5int21Em:
	pushal
	pushw	%es
	pushw	%ds
	pushl	%eax			/* AX_BX: AX the low half, BX the high */
	popw	%ax
	popw	%bx
	int	$0x21
	movw	%es, %si		/* the carry stays as DOS left it to sbb */
	popw	%ds			/* DS first: regs is in it */
	popw	%es
	cld				/* DOS may have set DF; CF stays */
	movw	$_ZN3dos4regsE, %di	/* stosw: AX, BX, ES, DX */
	stosw
	xchgw	%ax, %bx
	stosw
	xchgw	%ax, %si
	stosw
	xchgw	%ax, %dx
	stosw
	popal
	movzwl	%sp, %esp
	sbbl	%eax, %eax
	ret
