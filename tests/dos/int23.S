/*
 * Sets an INT 23h handler of its own that goes on to the one before it,
 * then raises INT 23h as DOS does on Ctrl-C. Built four ways: the handler
 * hands on the state it was given (CHANGE=0), or changes a register (1),
 * the flags (2) or the stack (3) first.
 */
	.code16
	.text
	.globl	_start
_start:
	movw	$0x3523, %ax		/* the handler before ours, in ES:BX */
	int	$0x21
	movw	%bx, prev
	movw	%es, prev+2
	movw	$0x2523, %ax		/* ours, at DS:DX */
	movw	$handler, %dx
	int	$0x21
	movl	$0x12345678, %esi	/* a state worth handing on */
	movw	$0x9abc, %di
	int	$0x23
	movw	$0x4c01, %ax		/* not reached: Ctrl-C ends the program */
	int	$0x21

handler:
#if CHANGE == 1
	leaw	1(%si), %si		/* a register, flags kept */
#elif CHANGE == 2
	cmc				/* the carry flag */
#elif CHANGE == 3
	pushw	%ax			/* two bytes left on the stack */
#endif
	ljmp	*%cs:prev

	.balign	2
prev:	.word	0, 0
