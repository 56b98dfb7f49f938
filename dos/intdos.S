/*
 * int dos::int21(), on dos::regs: -1 if DOS set the carry flag, else 0.
 * No call the DOS layer makes returns anything in CX: it is not kept.
 * The compiled code wants EBX, ESI, EDI and EBP kept whole, DS = ES = SS,
 * the upper half of ESP clear and the direction flag clear; DOS promises
 * none of it, so all of it is put back here.
 */
#include "int21.h"

	.code16
	.text
	.globl	_ZN3dos5int21Ev
_ZN3dos5int21Ev:
	pushal
	pushw	%ds
	pushw	%es
	movw	_ZN3dos4regsE+REGS_AX, %ax
	movw	_ZN3dos4regsE+REGS_BX, %bx
	movw	_ZN3dos4regsE+REGS_CX, %cx
	movw	_ZN3dos4regsE+REGS_DX, %dx
	int	$0x21
	popw	%di			/* no flag changes from here to sbb */
	popw	%ds			/* DS first: regs is in it */
	movw	%ax, _ZN3dos4regsE+REGS_AX
	movw	%bx, _ZN3dos4regsE+REGS_BX
	movw	%es, _ZN3dos4regsE+REGS_ES
	movw	%dx, _ZN3dos4regsE+REGS_DX
	movw	%di, %es
	popal
	movzwl	%sp, %esp
	cld
	sbbl	%eax, %eax
	ret
