/*
 * int dos::int21(), on dos::regs: -1 if DOS set the carry flag, else 0.
 * No call the DOS layer makes returns anything in CX: it is not kept.
 * The compiled code wants EBX, ESI, EDI and EBP kept whole, DS = ES = SS,
 * the upper half of ESP clear and the direction flag clear; DOS promises
 * none of it, so all of it is put back here.
 */
#include "int21.h"

/* lodsw and stosw walk regs in this order */
#if REGS_AX != 0 || REGS_BX != 2 || REGS_ES != 4 || REGS_CX != 6 || REGS_DX != 8
#error "intdos.S walks dos::Regs as AX, BX, ES, CX, DX, a word each"
#endif

	.code16
	.text
	.globl	_ZN3dos5int21Ev
_ZN3dos5int21Ev:
	pushal
	pushw	%es
	pushw	%ds
	movw	$_ZN3dos4regsE, %si	/* the compiled code keeps DF clear */
	lodsw				/* REGS_AX */
	movw	REGS_BX-2(%si), %bx
	movw	REGS_CX-2(%si), %cx
	movw	REGS_DX-2(%si), %dx
	int	$0x21
	movw	%es, %si		/* the carry stays as DOS left it to sbb */
	popw	%ds			/* DS first: regs is in it */
	popw	%es
	cld				/* DOS may have set DF; CF stays */
	movw	$_ZN3dos4regsE, %di	/* stosw: AX, BX, ES, then DX past CX */
	stosw
	xchgw	%ax, %bx
	stosw
	xchgw	%ax, %si
	stosw
	incw	%di			/* inc keeps the carry */
	incw	%di
	xchgw	%ax, %dx
	stosw
	popal
	movzwl	%sp, %esp
	sbbl	%eax, %eax
	ret
