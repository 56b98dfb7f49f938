/*
 * CALLS INT 21h calls (AH=33h AL=0, which returns only DL; one if not
 * defined) with a known value in every 32-bit register. Exit status: bit n set when the upper
 * half of EAX, EBX, ECX, EDX, ESI, EDI, EBP (n = 0 to 6) came back
 * changed; bit 7 when a low half DOS does not answer in (BX, CX, SI, DI,
 * BP) did.
 */
	.code16
	.text
	.globl	_start
_start:
	movl	$0x11113300, %eax
	movl	$0x22220b0b, %ebx
	movl	$0x33330c0c, %ecx
	movl	$0x44440d0d, %edx
	movl	$0x55550505, %esi
	movl	$0x66660606, %edi
	movl	$0x77770707, %ebp
#ifndef CALLS
#define CALLS 1
#endif
	.rept	CALLS
	int	$0x21
	.endr
	movl	%eax, regs
	movl	%ebx, regs+4
	movl	%ecx, regs+8
	movl	%edx, regs+12
	movl	%esi, regs+16
	movl	%edi, regs+20
	movl	%ebp, regs+24

	xorb	%dl, %dl
	movw	$regs, %si
	movw	$0x1111, %ax		/* the upper half each should have */
	movb	$1, %cl
2:	cmpw	%ax, 2(%si)
	je	3f
	orb	%cl, %dl
3:	addw	$0x1111, %ax
	addw	$4, %si
	shlb	$1, %cl
	cmpb	$0x80, %cl
	jb	2b
	cmpw	$0x0b0b, regs+4
	jne	4f
	cmpw	$0x0c0c, regs+8
	jne	4f
	cmpw	$0x0505, regs+16
	jne	4f
	cmpw	$0x0606, regs+20
	jne	4f
	cmpw	$0x0707, regs+24
	je	5f
4:	orb	$0x80, %dl
5:	movb	%dl, %al
	movb	$0x4c, %ah
	int	$0x21

	.balign	4
regs:	.space	28
