/* Writes a short line to standard output again and again, never exiting. */
	.code16
	.text
	.globl	_start
_start:
	movw	$0x4000, %ax
	movw	$1, %bx
	movw	$len, %cx
	movw	$text, %dx
	int	$0x21
	jmp	_start
text:	.ascii	"flood\r\n"
	.set	len, . - text
