/*
 * DOS stand-in for QEMU: a boot sector that loads one .COM program from
 * the disk, gives it a PSP and answers the few INT 21h services such a
 * program needs. Whatever it runs is told to the verifier through
 * markers on port 0x80, which QEMU's trace shows (each marker byte comes
 * right after a 5A, with nothing between; the bytes after it do not):
 *
 *   A0             the program starts (everything after is its own)
 *   B0 AH AL BL .. B1   one INT 21h call, served by the stand-in
 *   C0 .. C1       the BIOS at work (an interrupt, INT 15h, INT 1Ah),
 *                  not the program; these nest
 *   A1 code        the program ended with this return code
 *   A3 00          Ctrl-C ended it (the INT 23h default)
 *   EE AH AL       a call the stand-in does not answer: the run fails
 *   EF n           the stand-in itself failed (n: what)
 *
 * Standard output (handle 1) goes to the debug console at port 0xE9;
 * the end of the run goes to the debug-exit device at port 0xF4.
 *
 * Disk: the stand-in's own sectors, one config sector, then the .COM.
 */
	.code16
	.text
	.globl	_start

#define PSP_SEG		0x1000
#define ENV_SEG		0x0ff0
#define MARK		0x80
#define DEBUGCON	0xe9
#define DEBUGEXIT	0xf4

/* config sector, right behind the stand-in */
#define CFG_MAGIC	0
#define CFG_DEVINFO	4	/* word: answer of 4400h for handle 1 */
#define CFG_COUNTER0	6	/* byte: 3 = set counter 0 as an IBM BIOS does */
#define CFG_WRITES	7	/* byte: 0 normal, 1 fail, 2 one byte short */
#define CFG_SIZE	8	/* word: bytes of the .COM */
#define CFG_SECTORS	10	/* word: its sectors */

/* A marker is KEY then its byte, back to back with interrupts off, so a
 * program's own writes to port 0x80 (an I/O delay) are not taken for one. */
#define KEY		0x5a
.macro	mark	v
	pushf
	cli
	movb	$KEY, %al
	outb	%al, $MARK
	movb	$\v, %al
	outb	%al, $MARK
	popf
.endm

_start:
	cli
	xorw	%ax, %ax
	movw	%ax, %ds
	movw	%ax, %es
	movw	%ax, %ss
	movw	$0x7c00, %sp
	ljmp	$0, $1f
1:	sti
	cld
	movb	%dl, boot_drive

	/* the rest of the stand-in and the config sector */
	call	read_dap
	movb	$1, %bl
	jc	fail
	cmpl	$0x56544950, config + CFG_MAGIC		/* "PITV" */
	movb	$2, %bl
	jne	fail
	jmp	stage2

/* A stand-in failure: EF n on the marker port, then end QEMU. */
fail:
	mark	0xef
	movb	%bl, %al
	outb	%al, $MARK
	movb	$0x7e, %al
	outb	%al, $DEBUGEXIT
	cli
2:	hlt
	jmp	2b

/* Read the sectors the DAP names (CF on failure). A floppy's BIOS may
 * lack the INT 13h extensions: there, one sector at a time by CHS
 * (1.44 MB: 18 sectors a track, 2 heads). */
read_dap:
	pusha
	pushw	%es
	movw	$dap, %si
	movb	$0x42, %ah
	movb	boot_drive, %dl
	int	$0x13
	jnc	2f
	testb	$0x80, boot_drive
	stc
	jnz	2f
	movw	dap_count, %cx
	movw	dap_lba, %ax
	lesw	dap_off, %bx
1:	pushw	%ax
	pushw	%cx
	xorw	%dx, %dx
	movw	$18, %cx
	divw	%cx
	movw	%dx, %cx
	incw	%cx			/* sector, from 1 */
	xorb	%dh, %dh
	shrw	$1, %ax			/* cylinder; CF: head */
	adcb	$0, %dh
	movb	%al, %ch
	movb	boot_drive, %dl
	movw	$0x0201, %ax
	int	$0x13
	popw	%cx
	popw	%ax
	jc	2f
	incw	%ax
	addw	$512, %bx
	loop	1b
	clc
2:	popw	%es
	popa
	ret

	.balign	4
dap:	.byte	16, 0
dap_count:
	.word	(stage_end - _start) / 512	/* rest of the stand-in + config */
dap_off:
	.word	0x7e00
dap_seg:
	.word	0
dap_lba:
	.long	1, 0
boot_drive:
	.byte	0

	.org	510
	.byte	0x55, 0xaa

stage2:
	/* the program, 64 sectors at a time, to PSP_SEG:0100 */
	movw	config + CFG_SECTORS, %cx
	movw	$(stage_end - _start) / 512 + 1, dap_lba
	movw	$0x100, dap_off
	movw	$PSP_SEG, dap_seg
3:	jcxz	4f
	movw	$64, %ax
	cmpw	%ax, %cx
	jae	5f
	movw	%cx, %ax
5:	movw	%ax, dap_count
	subw	%ax, %cx
	call	read_dap
	movb	$3, %bl
	jc	fail
	addw	%ax, dap_lba
	shlw	$5, %ax			/* sectors to paragraphs */
	addw	%ax, dap_seg
	jmp	3b
4:
	/* PSP: INT 20h at 0, the memory top at 2, an empty command tail */
	int	$0x12			/* KiB of conventional memory */
	shlw	$6, %ax
	movw	%ax, mem_top
	movw	$PSP_SEG, %ax
	movw	%ax, %es
	xorw	%di, %di
	movw	$128, %cx
	xorw	%ax, %ax
	rep stosw
	movw	$0x20cd, %es:0
	movw	mem_top, %ax
	movw	%ax, %es:2
	movw	$ENV_SEG, %es:0x2c
	movw	$0x21cd, %es:0x50
	movb	$0xcb, %es:0x52
	movb	$0x0d, %es:0x81
	movw	$ENV_SEG, %ax		/* an empty environment */
	movw	%ax, %es
	xorw	%di, %di
	movw	$8, %cx
	xorw	%ax, %ax
	rep stosw

	/* vectors: DOS's own, and brackets around the BIOS's */
	cli
	xorw	%ax, %ax
	movw	%ax, %es
	movw	$bios_hooks, %si
8:	movw	(%si), %bx		/* the vector's place in the IVT */
	movl	%es:(%bx), %eax
	movw	4(%si), %di
	movl	%eax, (%di)		/* the BIOS's handler */
	movw	2(%si), %ax
	movw	%ax, %es:(%bx)
	movw	$0, %es:2(%bx)
	addw	$6, %si
	cmpw	$bios_hooks_end, %si
	jb	8b
	movw	$int20, %es:0x20*4
	movw	$0, %es:0x20*4+2
	movw	$int21, %es:0x21*4
	movw	$0, %es:0x21*4+2
	movw	$int23, %es:0x23*4
	movw	$0, %es:0x23*4+2
	movw	$int24, %es:0x24*4
	movw	$0, %es:0x24*4+2

	cmpb	$3, config + CFG_COUNTER0
	jne	6f
	movb	$0x36, %al		/* counter 0, lsb-msb, mode 3, count 0 */
	outb	%al, $0x43
	xorb	%al, %al
	outb	%al, $0x40
	outb	%al, $0x40
6:
	mark	0xa0
	movw	$PSP_SEG, %ax
	movw	%ax, %ds
	movw	%ax, %es
	movw	%ax, %ss
	movw	$0xfffe, %sp
	xorw	%ax, %ax
	pushw	%ax			/* a near RET reaches INT 20h */
	pushw	$PSP_SEG
	pushw	$0x100
	xorw	%bx, %bx
	xorw	%cx, %cx
	xorw	%dx, %dx
	xorw	%si, %si
	xorw	%di, %di
	xorw	%bp, %bp
	sti
	lret

/*
 * The BIOS's interrupt handlers and its clock services (INT 15h, 1Ah)
 * run between C0 and C1, so their port traffic is not the program's.
 */
.macro	irq_hook v
irq_\v:
	pushw	%ax
	mark	0xc0
	popw	%ax
	pushf
	lcall	*%cs:old_\v
	pushw	%ax
	mark	0xc1
	popw	%ax
	iret
old_\v:	.long	0
.endm

/* A BIOS service runs with the caller's flags and hands back its own. */
.macro	service_hook v
irq_\v:
	pushw	%ax
	mark	0xc0
	popw	%ax
	pushw	%bp
	movw	%sp, %bp
	pushw	6(%bp)
	popf
	popw	%bp
	pushf
	lcall	*%cs:old_\v
	pushw	%bp
	movw	%sp, %bp
	pushw	%ax
	pushf
	popw	%ax
	movw	%ax, 6(%bp)
	mark	0xc1
	popw	%ax
	popw	%bp
	iret
old_\v:	.long	0
.endm

	.irp	v, 08, 09, 0a, 0b, 0c, 0d, 0e, 0f, 70, 71, 72, 73, 74, 75, 76, 77
	irq_hook \v
	.endr
	service_hook 15
	service_hook 1a

bios_hooks:
	.irp	v, 08, 09, 0a, 0b, 0c, 0d, 0e, 0f, 70, 71, 72, 73, 74, 75, 76, 77, 15, 1a
	.word	0x\v * 4, irq_\v, old_\v
	.endr
bios_hooks_end:

int20:
	xorb	%al, %al
	jmp	terminate

int23:
	mark	0xa3
	xorb	%al, %al
	outb	%al, $MARK
	jmp	end_qemu

/* Critical error: fail the call. */
int24:
	movb	$3, %al
	iret

/* End of the program with return code AL. */
terminate:
	pushw	%ax
	mark	0xa1
	popw	%ax
	outb	%al, $MARK
end_qemu:
	outb	%al, $DEBUGEXIT
	cli
7:	hlt
	jmp	7b

int21:
	pushw	%ax
	mark	0xb0
	movb	%ah, %al
	outb	%al, $MARK
	popw	%ax
	outb	%al, $MARK
	pushw	%ax
	movb	%bl, %al
	outb	%al, $MARK
	popw	%ax

	cmpb	$0x40, %ah
	je	dos_write
	cmpw	$0x4400, %ax
	je	dos_devinfo
	cmpb	$0x4c, %ah
	je	terminate
	testb	%ah, %ah
	je	int20
	cmpb	$0x30, %ah
	je	dos_version
	cmpb	$0x33, %ah
	je	dos_break
	cmpb	$0x35, %ah
	je	dos_getvec
	cmpb	$0x25, %ah
	je	dos_setvec
	cmpb	$0x51, %ah
	je	dos_getpsp
	cmpb	$0x62, %ah
	je	dos_getpsp
	cmpb	$0x4a, %ah
	je	dos_resize
unsupported:
	pushw	%ax
	mark	0xee
	popw	%ax
	pushw	%ax
	movb	%ah, %al
	outb	%al, $MARK
	popw	%ax
	outb	%al, $MARK
	movb	$0x7f, %al
	jmp	end_qemu

/* Return to the caller with CF clear or set in its flags. */
ret_ok:
	pushw	%bp
	movw	%sp, %bp
	andw	$0xfffe, 6(%bp)
	popw	%bp
	jmp	ret_mark
ret_err:
	pushw	%bp
	movw	%sp, %bp
	orw	$1, 6(%bp)
	popw	%bp
ret_mark:
	pushw	%ax
	mark	0xb1
	popw	%ax
	iret

/* AH=40h: handle 1 to the debug console; others swallowed. */
dos_write:
	pushw	%cx
	pushw	%dx
	pushw	%si
	cmpb	$1, %cs:config + CFG_WRITES
	je	9f
	cmpb	$2, %cs:config + CFG_WRITES
	jne	8f
	jcxz	8f
	decw	%cx			/* come up one byte short */
8:	movw	%cx, %ax
	cmpw	$1, %bx
	jne	10f
	movw	%dx, %si
	movw	$DEBUGCON, %dx
	rep outsb
10:	popw	%si
	popw	%dx
	popw	%cx
	jmp	ret_ok
9:	popw	%si
	popw	%dx
	popw	%cx
	movw	$5, %ax			/* access denied */
	jmp	ret_err

/* AX=4400h: device information. */
dos_devinfo:
	movw	$0x80d3, %dx
	cmpw	$1, %bx
	jne	11f
	movw	%cs:config + CFG_DEVINFO, %dx
11:	cmpw	$2, %bx
	ja	12f
	movw	%dx, %ax
	jmp	ret_ok
12:	movw	$6, %ax			/* invalid handle */
	jmp	ret_err

dos_version:
	movw	$0x0005, %ax		/* 5.0 */
	xorw	%bx, %bx
	xorw	%cx, %cx
	jmp	ret_ok

/* AH=33h: the Ctrl-Break flag, get (AL=0) and set (AL=1). */
dos_break:
	cmpb	$0, %al
	jne	13f
	movb	%cs:break_flag, %dl
	jmp	ret_ok
13:	cmpb	$1, %al
	jne	unsupported
	andb	$1, %dl
	movb	%dl, %cs:break_flag
	jmp	ret_ok

/* AH=35h: ES:BX = vector AL. */
dos_getvec:
	pushw	%si
	movzbw	%al, %si
	shlw	$2, %si
	lesw	%cs:(%si), %bx
	popw	%si
	jmp	ret_ok

/* AH=25h: vector AL = DS:DX. */
dos_setvec:
	pushw	%si
	movzbw	%al, %si
	shlw	$2, %si
	cli
	movw	%dx, %cs:(%si)
	movw	%ds, %cs:2(%si)
	popw	%si
	jmp	ret_ok

dos_getpsp:
	movw	$PSP_SEG, %bx
	jmp	ret_ok

/* AH=4Ah: resize the program's block, up to the memory top. */
dos_resize:
	pushw	%ax
	movw	%es, %ax
	cmpw	$PSP_SEG, %ax
	popw	%ax
	jne	14f
	pushw	%ax
	movw	%cs:mem_top, %ax
	subw	$PSP_SEG, %ax
	cmpw	%ax, %bx
	jbe	15f
	movw	%ax, %bx		/* the most there is */
	popw	%ax
	movw	$8, %ax			/* not enough memory */
	jmp	ret_err
15:	popw	%ax
	jmp	ret_ok
14:	movw	$9, %ax			/* bad memory block */
	jmp	ret_err

	.balign	4
mem_top:
	.word	0
break_flag:
	.byte	0

	.balign	512
stage_end:
config:
