/*
 * The screen as the console, for a disk that boots a PC with no DOS
 * (CFG_SCREEN; included by standin.S): a code page 866 font loaded into
 * the VGA, standard output and standard error on the screen through the
 * BIOS's teletype, and at the end the exit status and a key that
 * restarts the PC. An emulator's debug console (reading its port gives
 * the port's number back) gets standard output too, as on other disks.
 */

#define FONT_BUF	0xa000	/* 0000:A000, free below the program */

/* With DS = ES = 0, once the program is loaded: the screen cleared, the
 * font loaded (the BIOS's own if it does not read), a title. */
screen_setup:
	testb	$CFG_SCREEN, config + CFG_FLAGS
	jz	2f
	pusha
	movw	$0x0003, %ax		/* 80x25 text: the screen cleared */
	int	$0x10
	movw	config + CFG_FONT_LBA, %ax
	movw	%ax, dap_lba
	movw	$FONT_SECTORS, dap_count
	movw	$FONT_BUF, dap_off
	movw	$0, dap_seg
	call	read_dap
	jc	1f
	movw	$0x1110, %ax		/* a user font for text mode, ES:BP */
	movw	$FONT_BUF, %bp
	movw	$256, %cx
	xorw	%dx, %dx		/* from character 0 */
	movw	$FONT_GLYPH_BYTES << 8, %bx	/* BH bytes a glyph, BL block 0 */
	int	$0x10
1:	inb	$DEBUGCON, %al
	cmpb	$DEBUGCON, %al
	sete	screen_mirror
	movw	$screen_title, %si
	call	screen_text
	popa
2:	ret

/* INT 21h AH=40h: handles 1 and 2 to the screen, 1 also to the debug
 * console where there is one; others swallowed. With interrupts on, as
 * DOS writes to the console. */
screen_write:
	sti
	pushw	%cx
	pushw	%si
	movw	%dx, %si
	cmpw	$2, %bx
	ja	3f
	cmpw	$1, %bx
	jb	3f
	jcxz	3f
1:	lodsb
	cmpw	$1, %bx
	jne	2f
	testb	$1, %cs:screen_mirror
	jz	2f
	outb	%al, $DEBUGCON
2:	call	screen_char
	loop	1b
3:	popw	%si
	popw	%cx
	movw	%cx, %ax
	jmp	ret_ok

/* The run is over, with return code AL: say so, silence the speaker
 * (whatever the program left on), wait for a key and restart the PC. */
screen_end:
	cli
	xorw	%bx, %bx
	movw	%bx, %ss
	movw	$0x7c00, %sp
	movw	%bx, %ds
	movw	%bx, %es
	cld
	sti
	movb	%al, %dl
	inb	$0x61, %al
	andb	$0xfc, %al		/* gate of counter 2, speaker: off */
	outb	%al, $0x61
	movw	$screen_status, %si
	call	screen_text
	movb	%dl, %al
	call	screen_decimal
	movw	$screen_key, %si
	call	screen_text
	xorb	%ah, %ah		/* wait for a key */
	int	$0x16
	movb	$0xfe, %al		/* the keyboard controller's reset line */
	outb	%al, $0x64
4:	sti
	hlt
	jmp	4b

/* AL as a decimal number. */
screen_decimal:
	movzbw	%al, %ax
	movw	$10, %bx
	xorw	%cx, %cx
1:	xorw	%dx, %dx
	divw	%bx
	pushw	%dx
	incw	%cx
	testw	%ax, %ax
	jnz	1b
2:	popw	%ax
	addb	$'0', %al
	call	screen_char
	loop	2b
	ret

/* The text at DS:SI, up to its NUL. */
screen_text:
	lodsb
	testb	%al, %al
	jz	1f
	call	screen_char
	jmp	screen_text
1:	ret

/* AL on the screen, at the cursor (CR, LF and BS move it). */
screen_char:
	pusha
	movb	$0x0e, %ah
	movw	$0x0007, %bx		/* page 0; grey, for graphics modes */
	int	$0x10
	popa
	ret

screen_mirror:
	.byte	0
screen_title:
	.asciz	"The program on a PC with no DOS (pitdemo-boot.img)\r\n\r\n"
screen_status:
	.ascii	"\r\n"
	.asciz	SCREEN_END_TEXT
screen_key:
	.asciz	". Press a key to restart the PC.\r\n"
