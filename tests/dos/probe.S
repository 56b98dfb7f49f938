/*
 * Shows how the PC stands when a program starts, through its port
 * accesses: port B as found, counter 0's status byte, and counter 0's
 * counts, polled until the BIOS's tick count has gone up by 8.
 */
	.code16
	.text
	.globl	_start
_start:
	inb	$0x61, %al		/* port B */
	movb	$0xe2, %al		/* read-back: status of counter 0 */
	outb	%al, $0x43
	inb	$0x40, %al
	pushw	%ds
	movw	$0x40, %ax		/* the BIOS data area */
	movw	%ax, %ds
	movw	0x6c, %bx		/* its tick count */
1:	xorb	%al, %al		/* latch counter 0, read low then high */
	outb	%al, $0x43
	inb	$0x40, %al
	inb	$0x40, %al
	movw	0x6c, %ax
	subw	%bx, %ax
	cmpw	$8, %ax
	jb	1b
	popw	%ds
	movw	$0x4c00, %ax
	int	$0x21
