/* Exits at once, with status 0, having done nothing. */
	.code16
	.text
	.globl	_start
_start:
	movw	$0x4c00, %ax
	int	$0x21
