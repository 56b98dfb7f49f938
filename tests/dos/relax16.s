/* A jump over 40 calls: near (3 bytes) as .code16gcc, whose calls take
 * 6 bytes each, short (2 bytes) as .code16: the same jump, which the
 * .COM build's assembler must accept. */
	.code16gcc
	.text
	.globl	over_calls
over_calls:
	jmp	1f
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
	call	over_calls
1:
	ret
