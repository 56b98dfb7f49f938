/*
 * .COM entry. DOS has set CS = DS = ES = SS to the PSP's segment and
 * SP near the top of it; the compiled code wants the upper half of ESP
 * clear, .bss zeroed and the direction flag clear. C functions take
 * their first arguments in EAX, EDX, ECX (-mregparm=3).
 */
	.code16gcc
	.section .init, "ax"
	.globl	_start
_start:
	movzwl	%sp, %esp
	cld
	movw	$__bss_start, %di
	movw	$_end, %cx
	subw	%di, %cx
	xorb	%al, %al
	rep stosb

	call	_ZN2rt5startEv		/* rt::start() */
	call	main
	call	_ZN2rt6finishEi		/* rt::finish(main's result), in EAX */
	movb	$0x4c, %ah		/* end with return code AL */
	int	$0x21

/*
 * INT 23h, Ctrl-C: DOS is about to end the program. Switch the speaker
 * off, then go on to the handler that was there before, which ends it.
 */
int23:
	pushal
	pushw	%ds
	pushw	%es
	pushw	%cs
	popw	%ds
	pushw	%cs
	popw	%es
	movzwl	%sp, %esp
	cld
	call	_ZN2rt8on_breakEv	/* rt::on_break() */
	popw	%es
	popw	%ds
	popal
	ljmp	*%cs:old23

/* dos::hook_break(): save the INT 23h vector and point it at int23. */
	.globl	_ZN3dos10hook_breakEv
_ZN3dos10hook_breakEv:
	pushl	%ebx
	movw	$0x3523, %ax
	int	$0x21
	movw	%bx, old23
	movw	%es, old23+2
	pushw	%ds
	popw	%es
	movw	$0x2523, %ax
	movw	$int23, %dx
	int	$0x21
	popl	%ebx
	ret

	.bss
	.balign	2
old23:	.space	4
