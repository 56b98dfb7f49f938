/* Never exits and touches no port: a hang from the first instruction. */
	.code16
	.text
	.globl	_start
_start:
	jmp	_start
