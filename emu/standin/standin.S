/*
 * DOS stand-in for QEMU and Bochs: a boot sector that loads one .COM
 * program from the disk, gives it a PSP and answers the few INT 21h
 * services such a program needs. Whatever it runs is told through
 * markers on port 0x80, which QEMU's trace shows; the config sector and
 * the markers are in standin.h.
 */
#include "standin.h"

	.code16
	.text
	.globl	_start

#define PSP_SEG		0x1000
#define ENV_SEG		0x0ff0
#define MARK		MARK_PORT
#define DEBUGCON	DEBUGCON_PORT
#define DEBUGEXIT	DEBUGEXIT_PORT
#define BOUNCE		0x0600	/* a sector's buffer, free below the boot sector */
#define BDA_TICKS_LINEAR 0x46c	/* the BIOS's tick count, 0040:006C */
#define START_TICK	37	/* about 2 s into the BIOS's day */
#define VECTORS_COPY	0x0800	/* the vectors at the start, free below the boot sector */

/* A marker is the key then its byte, back to back with interrupts off, so
 * a program's own writes to port 0x80 (an I/O delay) are not taken for one. */
.macro	mark	v
	pushf
	cli
	movb	$MARK_KEY, %al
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
	movb	$FAILED_OWN_SECTORS, %bl
	jc	fail
	cmpl	$CFG_MAGIC_WORD, config + CFG_MAGIC
	movb	$FAILED_NO_CONFIG, %bl
	jne	fail
	jmp	stage2

/* A stand-in failure: EF n on the marker port, then end QEMU. */
fail:
	mark	M_FAILED
	movb	%bl, %al
	outb	%al, $MARK
	movb	$0x7e, %al
	outb	%al, $DEBUGEXIT
	cli
2:	hlt
	jmp	2b

/* Read the sectors the DAP names (CF on failure). A floppy's BIOS may
 * lack the INT 13h extensions: there, one sector at a time by CHS
 * (1.44 MB: 18 sectors a track, 2 heads), each through a buffer of its
 * own, as a floppy's DMA cannot cross a 64 KiB boundary and a program's
 * 128th sector does. */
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
	pushw	%es
	pushw	%bx
	pushw	%ds			/* 0 */
	popw	%es
	movw	$BOUNCE, %bx
	movw	$0x0201, %ax
	int	$0x13
	popw	%di			/* the sector's own place */
	popw	%es
	jc	3f
	movw	$BOUNCE, %si
	movw	$256, %cx
	rep	movsw
	movw	%di, %bx
3:	popw	%cx
	popw	%ax
	jc	2f
	incw	%ax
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
	movb	$FAILED_PROGRAM_SECTORS, %bl
	jc	fail
	addw	%ax, dap_lba
	shlw	$5, %ax			/* sectors to paragraphs */
	addw	%ax, dap_seg
	jmp	3b
4:	call	screen_setup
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
	movw	$int15_entry, %es:0x15*4
	movw	$int20, %es:0x20*4
	movw	$0, %es:0x20*4+2
	movw	$int27, %es:0x27*4
	movw	$0, %es:0x27*4+2
	movw	$int21, %es:0x21*4
	movw	$0, %es:0x21*4+2
	movw	$int23_entry, %es:0x23*4
	movw	$0, %es:0x23*4+2
	movw	$int24, %es:0x24*4
	movw	$0, %es:0x24*4+2
	movw	$cpu_fault_00, %es:0x00*4
	movw	$0, %es:0x00*4+2
	movw	$cpu_fault_06, %es:0x06*4
	movw	$0, %es:0x06*4+2

	/* on with the PC at a fixed time of the BIOS's day, however long the
	 * disk's reads took, so that every run of a case is the same (the
	 * counters the program reads keep running from the BIOS's start);
	 * a PC whose clock is past it goes on at once */
	sti
21:	hlt
	cmpw	$START_TICK, BDA_TICKS_LINEAR
	jb	21b
	cli

	/* counter 0 reprogrammed, the BIOS's tick handler left on IRQ 0 */
	movb	config + CFG_COUNTER0, %al
	cmpb	$2, %al
	je	16f
	cmpb	$3, %al
	jne	6f
16:	shlb	$1, %al
	orb	$0x30, %al		/* counter 0, lsb then msb, the mode */
	outb	%al, $0x43
	movw	config + CFG_COUNT0, %ax
	outb	%al, $0x40
	movb	%ah, %al
	outb	%al, $0x40
6:	testb	$CFG_PORTB_ON, config + CFG_FLAGS
	jz	17f
	inb	$0x61, %al
	orb	$3, %al			/* gate of counter 2, speaker */
	outb	%al, $0x61
17:
	/* start just after an IRQ 0, at the same place in counter 0's period
	 * however long the disk's reads took: every run of a case the same */
	movw	BDA_TICKS_LINEAR, %ax
	sti
20:	hlt
	cmpw	BDA_TICKS_LINEAR, %ax
	je	20b
	cli
	testb	$CFG_WATCHDOG, config + CFG_FLAGS
	jz	22f
	movb	$WATCHDOG_INDEX, %al	/* the program's time limit from here */
	movw	$WATCHDOG_START_PORT, %dx
	outb	%al, %dx
22:	call	save_vectors
	call	clock
	mark	M_START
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
	mark	M_BIOS
	popw	%ax
	pushf
	lcall	*%cs:old_\v
	pushw	%ax
	mark	M_BIOS_END
	popw	%ax
	iret
old_\v:	.long	0
.endm

/* A BIOS service runs with the caller's flags and hands back its own. */
.macro	service_hook v
irq_\v:
	pushw	%ax
	mark	M_BIOS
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
	mark	M_BIOS_END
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

/*
 * INT 15h AH=86h, wait CX:DX microseconds, on QEMU (CFG_RTC_BUSY_WAIT).
 * The BIOS's own wait halts the CPU between the RTC's interrupts, and
 * QEMU's clock (-icount, sleep=off) then loses every other one: a 4 s
 * wait lasted 7.7 s. And it counts 977 us at each interrupt (every
 * 976.5625 us), the first however soon it comes: 0.9 ms early. So the
 * wait is asked of the BIOS as AH=83h, which counts the same interrupts,
 * for 977 us times the periods CX:DX takes, rounded up (it ends one
 * interrupt later: never early, late by under one period), and its flag
 * polled here with interrupts on, no HLT. CF and AX as the BIOS gives
 * them, the other registers kept; in the BIOS's bracket.
 */
int15_entry:
	cmpb	$0x86, %ah
	jne	irq_15
	testb	$CFG_RTC_BUSY_WAIT, %cs:config + CFG_FLAGS
	jz	irq_15
	pushw	%ax
	mark	M_BIOS
	mark	M_BIOS_WAIT
	popw	%ax
	pushw	%bp
	movw	%sp, %bp		/* the caller's flags at 6(%bp) */
	pushw	%es
	pushal				/* its AX at -6(%bp) */
	movw	%cx, %ax
	shll	$16, %eax
	movw	%dx, %ax		/* EAX = CX:DX */
	movl	$16, %ecx
	mull	%ecx			/* EDX:EAX = us * 1024 / 64 */
	addl	$15624, %eax
	adcl	$0, %edx
	movl	$15625, %ecx		/* 1,000,000 / 64 */
	divl	%ecx			/* EAX = periods of 1/1024 s, rounded up */
	movl	$977, %ecx
	mull	%ecx
	testl	%edx, %edx
	jz	25f
	orl	$-1, %eax		/* beyond the BIOS's count: its longest */
25:	movw	%ax, %dx
	shrl	$16, %eax
	movw	%ax, %cx		/* CX:DX: the BIOS's microseconds */
	xorw	%bx, %bx
	movw	%bx, %es		/* the flag, in the stand-in's segment 0 */
	movw	$wait_flag, %bx
	movb	$0, %cs:wait_flag
	movw	$0x8300, %ax		/* set the interval */
	pushf
	lcall	*%cs:old_15
	jc	23f			/* a wait already set: AH says so */
	sti
24:	testb	$0x80, %cs:wait_flag	/* the BIOS sets bit 7 when it is over */
	jz	24b
	cli
23:	movw	%ax, -6(%bp)
	pushf
	popw	%bx
	andw	$1, %bx			/* CF into the caller's flags */
	andw	$0xfffe, 6(%bp)
	orw	%bx, 6(%bp)
	popal
	popw	%es
	pushw	%ax
	mark	M_BIOS_END
	popw	%ax
	popw	%bp
	iret

bios_hooks:
	.irp	v, 08, 09, 0a, 0b, 0c, 0d, 0e, 0f, 70, 71, 72, 73, 74, 75, 76, 77, 15, 1a
	.word	0x\v * 4, irq_\v, old_\v
	.endr
bios_hooks_end:

/* A2, the latch, lo hi tlo thi: counter 0's count, latched here, so that
 * the verifier can time DOS's calls, the start and the exit by counter 0,
 * and the BIOS tick's low word, so that it can tell whether IRQ 0's raises
 * were served. The marker comes first: the latch and reads after it are
 * the stand-in's on any path, a program's INT 20h too. AX and the flags
 * kept. */
clock:
	pushw	%ax
	pushf
	cli
	mark	M_CLOCK
	xorb	%al, %al		/* counter 0: latch its count */
	outb	%al, $0x43
	inb	$0x40, %al
	movb	%al, %ah
	inb	$0x40, %al
	xchgb	%al, %ah		/* AL low byte, AH high */
	outb	%al, $MARK
	movb	%ah, %al
	outb	%al, $MARK
	movw	%cs:BDA_TICKS_LINEAR, %ax	/* CS is 0 */
	outb	%al, $MARK
	movb	%ah, %al
	outb	%al, $MARK
	popf
	popw	%ax
	ret

int20:
	xorb	%al, %al
	jmp	terminate

/*
 * The interrupt vectors as the program found them, and at its exit each
 * one it left pointing elsewhere (A4 n), but 22h-24h, which DOS restores
 * from the PSP: after the exit a vector into the program's freed memory
 * is the next interrupt's crash. All registers kept.
 */
save_vectors:
	pusha
	pushw	%ds
	pushw	%es
	xorw	%ax, %ax
	movw	%ax, %ds
	movw	%ax, %es
	xorw	%si, %si
	movw	$VECTORS_COPY, %di
	movw	$512, %cx
	cld
	rep movsw
	popw	%es
	popw	%ds
	popa
	ret

check_vectors:
	pusha
	pushw	%ds
	xorw	%ax, %ax
	movw	%ax, %ds
	xorw	%bx, %bx		/* the vector */
1:	cmpb	$0x22, %bl
	jb	2f
	cmpb	$0x24, %bl
	jbe	3f
2:	movw	%bx, %si
	shlw	$2, %si
	movl	(%si), %eax
	cmpl	VECTORS_COPY(%si), %eax
	je	3f
	mark	M_VECTOR
	movb	%bl, %al
	outb	%al, $MARK
3:	incw	%bx
	cmpw	$256, %bx
	jb	1b
	popw	%ds
	popa
	ret

/*
 * INT 23h as DOS raises it: the vector points here, and the handler the
 * program set (AH=25h) is called with the state it was raised with. The
 * default handler at the end of the chain checks that it came back so.
 * A state: EAX EBX ECX EDX ESI EDI EBP (0-27), DS ES FS GS (28-35),
 * FLAGS (36), SS SP (38, 40), the return IP, CS and FLAGS on the stack (42-47).
 */
#define ST_REGS		0
#define ST_FLAGS	36
#define ST_STACK	38
#define ST_SIZE		48
.macro	save_state at
	movl	%eax, %cs:\at
	movl	%ebx, %cs:\at+4
	movl	%ecx, %cs:\at+8
	movl	%edx, %cs:\at+12
	movl	%esi, %cs:\at+16
	movl	%edi, %cs:\at+20
	movl	%ebp, %cs:\at+24
	movw	%ds, %cs:\at+28
	movw	%es, %cs:\at+30
	movw	%fs, %cs:\at+32
	movw	%gs, %cs:\at+34
	pushf
	popw	%cs:\at+36
	movw	%ss, %cs:\at+38
	movw	%sp, %cs:\at+40
	movw	%sp, %bp
	movw	(%bp), %ax
	movw	%ax, %cs:\at+42
	movw	2(%bp), %ax
	movw	%ax, %cs:\at+44
	movw	4(%bp), %ax
	movw	%ax, %cs:\at+46
.endm

int23_entry:
	save_state given
	movb	$1, %cs:given_valid
	movl	%cs:given, %eax		/* as it was: moves keep the flags */
	movl	%cs:given+24, %ebp
	ljmp	*%cs:prog23

/* The bits of what differs between `given` and `handed`, in DL. */
.macro	compare from, bytes, bit
	movw	$given+\from, %si
	movw	$handed+\from, %di
	movw	$\bytes, %cx
	repe cmpsb
	je	1f
	orb	$\bit, %dl
1:
.endm

int23_default:
	save_state handed
	cld
	xorw	%ax, %ax
	movw	%ax, %ds
	movw	%ax, %es
	xorb	%dl, %dl
	cmpb	$0, given_valid
	je	18f			/* not raised through the vector: nothing to compare */
	compare	ST_REGS, (ST_FLAGS-ST_REGS), 1
	compare	ST_FLAGS, (ST_STACK-ST_FLAGS), 2
	compare	ST_STACK, (ST_SIZE-ST_STACK), 4
18:	mark	M_BREAK
	movb	%dl, %al
	outb	%al, $MARK
	jmp	end_qemu

/* Critical error: fail the call. */
int24:
	movb	$3, %al
	iret

/* End of the program with return code AL. */
terminate:
	call	clock
	call	check_vectors
	pushw	%ax
	mark	M_EXIT
	popw	%ax
	outb	%al, $MARK
end_qemu:
	testb	$CFG_SCREEN, %cs:config + CFG_FLAGS
	jnz	screen_end
	outb	%al, $DEBUGEXIT
	cli
7:	hlt
	jmp	7b

/* A8 code: the program ended by staying resident, INT 27h (code 0) or
 * INT 21h AH=31h (code AL). Its end as terminate's, but a halt loop of
 * its own (resident_end), so that a PC without the marker's trace
 * (Bochs) tells it by where the CPU stops, with the code in AL. */
int27:
	xorb	%al, %al
resident:
	call	clock
	call	check_vectors
	pushw	%ax
	mark	M_RESIDENT
	popw	%ax
	outb	%al, $MARK
	testb	$CFG_SCREEN, %cs:config + CFG_FLAGS
	jnz	screen_end
	outb	%al, $DEBUGEXIT
	.globl	resident_end
resident_end:
	cli
26:	hlt
	jmp	26b

/* A7: the program calls DOS without end; a halt loop of its own too. */
calls_without_end:
	mark	M_DOS_CALLS
	movb	$0x7e, %al
	outb	%al, $DEBUGEXIT
	cli
25:	hlt
	jmp	25b

/* A6: the program writes without end. A halt loop of its own, so that a
 * PC without the marker's trace (Bochs) tells it by where the CPU stops. */
writes_without_end:
	mark	M_WRITES
	movb	$0x7e, %al
	outb	%al, $DEBUGEXIT
	cli
23:	hlt
	jmp	23b

/* A5 n ip cs: a divide error (INT 00h) or an invalid instruction (INT
 * 06h) the program left unhandled. The BIOS would return to the same
 * instruction, for ever: the run ends here, with the vector in BL for a
 * PC without the marker's trace (Bochs), at a halt loop of its own. */
cpu_fault_00:
	pushw	%ax
	movb	$0x00, %al
	jmp	cpu_fault
cpu_fault_06:
	pushw	%ax
	movb	$0x06, %al
cpu_fault:
	movb	%al, %bl
	movw	%sp, %bp		/* the AX pushed, then IP, CS, FLAGS */
	mark	M_CPU_FAULT
	movb	%bl, %al
	outb	%al, $MARK
	movw	2(%bp), %ax
	outb	%al, $MARK
	movb	%ah, %al
	outb	%al, $MARK
	movw	4(%bp), %ax
	outb	%al, $MARK
	movb	%ah, %al
	outb	%al, $MARK
	movb	$0x7e, %al
	outb	%al, $DEBUGEXIT
	cli
24:	hlt
	jmp	24b

int21:
	pushw	%ax
	mark	M_DOS
	movb	%ah, %al
	outb	%al, $MARK
	popw	%ax
	outb	%al, $MARK
	pushw	%ax
	movb	%bl, %al
	outb	%al, $MARK
	popw	%ax
	call	clock
	incl	%cs:dos_calls
	cmpl	$DOS_CALLS_LIMIT, %cs:dos_calls
	ja	calls_without_end

	cmpb	$0x40, %ah
	je	dos_write
	cmpw	$0x4400, %ax
	je	dos_devinfo
	cmpb	$0x4c, %ah
	je	terminate
	cmpb	$0x31, %ah
	je	resident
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
	mark	M_UNSUPPORTED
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
	call	clock
	pushw	%ax
	mark	M_DOS_END
	popw	%ax
	testb	$CFG_CLOBBER, %cs:config + CFG_FLAGS
	jz	19f
	call	clobber
19:	iret

/*
 * DOS is 16-bit code: the upper halves of the 32-bit registers come back
 * changed, each call by another value (a linear congruential sequence's
 * upper halves), so that no number of calls undoes it. The low halves
 * kept; the flags change, which IRET restores.
 */
clobber:
	pushl	%eax
	imull	$1103515245, %cs:clobber_state, %eax
	addl	$12345, %eax
	movl	%eax, %cs:clobber_state
	andl	$0xffff0000, %eax
	movl	%eax, %cs:clobber_mask
	popl	%eax
	xorl	%cs:clobber_mask, %eax
	xorl	%cs:clobber_mask, %ebx
	xorl	%cs:clobber_mask, %ecx
	xorl	%cs:clobber_mask, %edx
	xorl	%cs:clobber_mask, %esi
	xorl	%cs:clobber_mask, %edi
	xorl	%cs:clobber_mask, %ebp
	ret

	.balign	4
clobber_state:
	.long	0x5aa5c33c
clobber_mask:
	.long	0

/* AH=40h: handle 1 to the debug console; others swallowed. Past
 * WRITES_LIMIT bytes in all the run ends, that write unmade. */
dos_write:
	addw	%cx, %cs:written
	adcw	$0, %cs:written+2
	cmpl	$WRITES_LIMIT, %cs:written
	ja	writes_without_end
	testb	$CFG_SCREEN, %cs:config + CFG_FLAGS
	jnz	screen_write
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

/* Where vector AL is kept, in SI: the IVT's entry, but INT 23h's is ours. */
.macro	vector_slot
	movzbw	%al, %si
	shlw	$2, %si
	cmpb	$0x23, %al
	jne	1f
	movw	$prog23, %si
1:
.endm

/* AH=35h: ES:BX = vector AL. */
dos_getvec:
	pushw	%si
	vector_slot
	lesw	%cs:(%si), %bx
	popw	%si
	jmp	ret_ok

/* AH=25h: vector AL = DS:DX. */
dos_setvec:
	pushw	%si
	vector_slot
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
written:				/* bytes the program asked to write, in all */
	.long	0
dos_calls:				/* the calls it made */
	.long	0
break_flag:
	.byte	0
wait_flag:				/* INT 15h AH=83h's, for AH=86h */
	.byte	0
given_valid:
	.byte	0
	.balign	4
prog23:					/* the program's INT 23h handler */
	.word	int23_default, 0
given:	.space	ST_SIZE			/* the state INT 23h was raised with */
handed:	.space	ST_SIZE			/* the state the default handler got */

#include "screen.S"

	.balign	512
stage_end:
config:
