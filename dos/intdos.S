/*
 * bool dos::int21(Regs &r), r in EAX (-mregparm=3). The compiled code
 * wants EBX, ESI, EDI and EBP kept whole, DS = ES = SS, the upper half of
 * ESP clear and the direction flag clear; DOS promises none of it, so
 * all of it is put back here.
 */
	.code16gcc
	.text
	.globl	_ZN3dos5int21ERNS_4RegsE
_ZN3dos5int21ERNS_4RegsE:
	pushal
	pushw	%ds
	pushw	%es
	pushw	%ax			/* r */
	movw	%ax, %si
	movw	(%si), %ax
	movw	2(%si), %bx
	movw	4(%si), %cx
	movw	6(%si), %dx
	int	$0x21
	movw	%es, %di		/* no flag changes from here to setc */
	popw	%si
	popw	%es
	popw	%ds
	movw	%ax, (%si)
	movw	%bx, 2(%si)
	movw	%cx, 4(%si)
	movw	%dx, 6(%si)
	movw	%di, 8(%si)
	popal
	movzwl	%sp, %esp
	cld
	setc	%al
	movzbl	%al, %eax
	ret
