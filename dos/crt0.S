/*
 * .COM entry. DOS has set CS = DS = ES = SS to the PSP's segment and
 * SP near the top of it; the compiled code wants the upper half of ESP
 * clear, .bss zeroed and the direction flag clear. C functions take
 * their first arguments in EAX, EDX, ECX (-mregparm=3), none on the
 * stack, and calls and returns are 16-bit (dos/as16/as).
 */
#include "../hw/pit.h"

	.code16
	.section .init, "ax"
	.globl	_start
_start:
	movzwl	%sp, %esp
	cld
	movw	$__bss_start, %di
	movw	$__bss_size, %cx
	xorb	%al, %al
	rep stosb

	call	_ZN2rt12run_and_exitEv	/* rt::run_and_exit(): DOS ends the program there */

/*
 * INT 23h, Ctrl-C: DOS is about to end the program, whose own switch-off
 * never comes. Switch the speaker off here, then go on to the handler that
 * was there before, which ends it, with the flags, the registers and the
 * stack as DOS gave them. (The host build runs rt::on_break instead.)
 */
	.globl	int23
int23:
	pushfw
	pushw	%ax
	inb	$PORT_PS2_CTRLB, %al
	andb	$~(PORTB_GATE2 | PORTB_SPEAKER), %al
	outb	%al, $PORT_PS2_CTRLB
	popw	%ax
	popfw
	ljmp	*%cs:old23

	.bss
	.balign	2
	.globl	old23
old23:	.space	4			/* the handler before: offset, segment */
