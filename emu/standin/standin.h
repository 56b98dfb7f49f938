/*
 * The DOS stand-in's protocol, for standin.S and for the harnesses that
 * build its disk and read what it tells (plain names: they also serve
 * assembly).
 *
 * Disk: the stand-in's own sectors, one config sector, then the .COM.
 * The config sector holds, at these offsets:
 */
#ifndef EMU_STANDIN_H
#define EMU_STANDIN_H

#define CFG_MAGIC 0		  /* "PITV" */
#define CFG_DEVINFO 4		  /* word: answer of 4400h for handle 1 */
#define CFG_COUNTER0 6		  /* byte: 2 or 3 = set counter 0 in that mode, 0 = leave it */
#define CFG_WRITES 7		  /* byte: 0 normal, 1 fail, 2 one byte short */
#define CFG_SIZE 8		  /* word: bytes of the .COM */
#define CFG_SECTORS 10		  /* word: its sectors */
#define CFG_COUNT0 12		  /* word: counter 0's count for CFG_COUNTER0 (0: 65536) */
#define CFG_FLAGS 14		  /* byte: the bits below */
#define CFG_PORTB_ON 1		  /* port B's gate and speaker bits set before the start */
#define CFG_CLOBBER 2		  /* INT 21h changes the upper halves of the registers */
#define CFG_WATCHDOG 4		  /* arm the PC's watchdog as the program starts */
#define CFG_RTC_BUSY_WAIT 8	  /* INT 15h AH=86h: the BIOS's AH=83h, polled */
#define CFG_SCREEN 0x80		  /* a PC with no DOS: the screen is the console (screen.S) */
#define CFG_FONT_LBA 32		  /* word: with CFG_SCREEN, where the font's sectors start */
#define CFG_MAGIC_WORD 0x56544950 /* "PITV" as a little-endian dword */

/*
 * What it runs is told through markers on port 0x80: each marker byte
 * comes right after MARK_KEY, with nothing between, interrupts off; the
 * bytes after a marker follow as plain writes there.
 *
 *   A0             the program starts (everything after is its own)
 *   A2 .. lo hi tlo thi   counter 0's count, latched by the stand-in right
 *                  here, and the BIOS tick count's low word: before A0,
 *                  at each INT 21h's start and end, and at the exit; its
 *                  latch and reads of port 0x40 come between the marker
 *                  and the count's bytes
 *   B0 AH AL BL .. B1   one INT 21h call, served by the stand-in
 *   C0 .. C1       the BIOS at work (an interrupt, INT 15h, INT 1Ah),
 *                  not the program; these nest
 *   C2             (in C0 .. C1) the BIOS's wait, INT 15h AH=86h
 *   A4 n           at the exit: vector n (not 22h-24h) is not what it
 *                  was when the program started; one marker each
 *   A1 code        the program ended with this return code
 *   A8 code        the program ended but stayed resident, keeping its
 *                  memory (INT 27h: code 0; INT 21h AH=31h: code AL)
 *   A3 n           Ctrl-C ended it (the INT 23h default); n: what the
 *                  program's INT 23h handler did not hand on as DOS
 *                  gave it (1 registers, 2 flags, 4 the stack), or 0
 *   A5 n IP CS     the CPU raised exception n (00h divide error, 06h
 *                  invalid instruction) at CS:IP (each lo hi) and the
 *                  program had not hooked it: the run stops there
 *   EE AH AL       a call the stand-in does not answer: the run fails
 *   A6             the program asked to write more than WRITES_LIMIT bytes
 *                  in all (any handle): it writes without end, and the run
 *                  stops there, before that write
 *   A7             the program made more than DOS_CALLS_LIMIT DOS calls:
 *                  it calls DOS without end, and the run stops there
 *   EF n           the stand-in itself failed (n: what)
 */
#define MARK_PORT 0x80
#define MARK_KEY 0x5a
#define M_START 0xa0
#define M_EXIT 0xa1
#define M_CLOCK 0xa2
#define M_BREAK 0xa3
#define M_VECTOR 0xa4
#define M_WRITES 0xa6
#define M_CPU_FAULT 0xa5
#define M_DOS_CALLS 0xa7
#define M_RESIDENT 0xa8
#define M_DOS 0xb0
#define M_DOS_END 0xb1
#define M_BIOS 0xc0
#define M_BIOS_END 0xc1
#define M_BIOS_WAIT 0xc2
#define M_UNSUPPORTED 0xee
#define M_FAILED 0xef

/* M_FAILED's byte */
#define FAILED_OWN_SECTORS 1
#define FAILED_NO_CONFIG 2
#define FAILED_PROGRAM_SECTORS 3

/* What a program may write in all before its run is stopped (M_WRITES):
 * a program that writes more writes without end. */
#define WRITES_LIMIT 65536
/* And the DOS calls it may make (M_DOS_CALLS): a sound run makes a few. */
#define DOS_CALLS_LIMIT 4096

/* Standard output (handle 1) goes to the debug console; the end of the
 * run to the debug-exit device. */
#define DEBUGCON_PORT 0xe9
#define DEBUGEXIT_PORT 0xf4

/*
 * A program that never exits is stopped after this many seconds of the
 * PC's own time from its start: the stand-in arms QEMU's iBASE 700
 * watchdog (CFG_WATCHDOG) just before the start marker, and on its
 * timeout QEMU pauses the PC, whatever the program did to it. The
 * watchdog runs on the guest's clock (-icount), so the limit is the same
 * on every host. The card takes a time of 30 - 2n s as the index n
 * written to its start port; the stop port disarms it.
 */
#define GUEST_LIMIT_S 10
#define WATCHDOG_START_PORT 0x443
#define WATCHDOG_STOP_PORT 0x441
#define WATCHDOG_INDEX ((30 - GUEST_LIMIT_S) / 2)

/*
 * The screen as the console (CFG_SCREEN): the font is FONT_SECTORS
 * sectors from CFG_FONT_LBA, 256 glyphs of 16 bytes in code page 866's
 * order, loaded into the VGA before the program starts. Reading
 * DEBUGCON_PORT gives DEBUGCON_PORT back where an emulator's debug
 * console is there: standard output then goes there too. At the end
 * it shows SCREEN_END_TEXT, the exit status, and restarts the PC on a
 * key (the keyboard controller's reset line).
 */
#define FONT_GLYPH_BYTES 16
/* the text it shows when the run is over, before the exit status */
#define SCREEN_END_TEXT "Exit status "
#define FONT_SECTORS (256 * FONT_GLYPH_BYTES / 512)

#endif
