/*
 * Runs a DOS .COM program on QEMU's PC with our DOS stand-in (standin.S)
 * and brings back what it did: its own port accesses from QEMU's trace,
 * its DOS calls, its standard output, its return code and the speaker's
 * sound as a WAV file. QEMU runs in a private folder and is given only
 * relative paths there, whatever the program's or the caller's paths hold.
 */
#ifndef EMU_QEMU_H
#define EMU_QEMU_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "com_file.h"

namespace emu {

/* How the stand-in plays DOS and the BIOS for one run. */
struct QemuCase {
	bool console = true;	     /* 4400h on handle 1: console, or a file */
	bool counter0_mode3 = false; /* counter 0 in mode 3, as an IBM BIOS sets it (else mode 2) */
	enum class Writes { normal, fail, short_by_one } writes = Writes::normal;
	/* Counter 0's count, set by the stand-in before the program starts, in
	 * the mode above; 0: the BIOS's 65536. The BIOS's IRQ 0 handler stays
	 * in place and runs on every interrupt, as a crashed game leaves it. */
	uint32_t counter0_count = 0;
	/* Port B's bits 0 and 1 already set when the program starts. */
	bool portb_on = false;
	/* Every INT 21h returns with the upper halves of EAX, EBX, ECX, EDX,
	 * ESI, EDI and EBP changed (DOS is 16-bit code and keeps none of them). */
	bool dos_clobbers_high = false;
	/* The PC's speed: QEMU's clock advances 2^shift ns per instruction
	 * (8: about 3.9 M instructions a second, a fast 386; 9: about 2 M, a
	 * slow 386), whatever the host does. */
	unsigned icount_shift = 8;
};

/* How much of QEMU's trace a run may write: a sound run's 4.5 s at 1.7
 * million port accesses a second, some 86 bytes a line. A sound wait
 * polls slower: on the fast 386 (3.9 M instructions a second) a loop that
 * latches counter 0, reads both bytes and adds up what passed takes some
 * 8 instructions for its 3 accesses, 1.5 M a second (PITDEMO.COM polls
 * 0.16 M). A program past it accesses ports without end, or hangs. */
constexpr uint64_t trace_limit_bytes()
{
	return 640ull << 20;
}

struct QemuOptions {
	/* Where the run's files are kept (speaker.wav, console.out, qemu.log,
	 * trace.log if kept); made if missing; nothing is kept if empty. */
	std::filesystem::path workdir;
	int timeout_seconds = default_timeout_seconds;
	bool keep_trace = false; /* the trace is large: removed once read */
	/* false: the trace leaves out reads, which QEMU logs a line each at
	 * great cost: a quick run that tells only whether the program ends
	 * (its markers, writes and DOS calls are still in it) */
	bool trace_reads = true;
	/* The most trace a run may write: a run that passes it is stopped
	 * there, End::accesses_without_end (QemuRun::trace_cut); 0: no limit. */
	uint64_t trace_bytes = trace_limit_bytes();
};

/* How long a program may run by the PC's own clock before QEMU's run stops
 * it as hung (the stand-in's watchdog, GUEST_LIMIT_S in standin.h). */
int guest_limit_seconds();

/* IRQ 0's level changes since the program started, up to some point:
 * counter 0's reloads, which the guest clock counts (guest_clock.h). */
struct Irq0Edges {
	uint32_t rises = 0, falls = 0;
};

/* One port access of the program, in the guest's order. */
struct PortAccess {
	/* microseconds since the program started by the guest's clock: 0
	 * from read_trace, which sees only the host's; set_guest_times and
	 * the simulated PC fill it */
	int64_t us;
	uint16_t port;
	uint8_t value; /* its low byte, if it was wider */
	bool write;
	uint8_t size = 1;     /* bytes: the program's ports take one at a time */
	Irq0Edges edges = {}; /* before this access */
};

/* Counter 0's count as the stand-in latched it, and the BIOS tick (the A2 marker). */
struct ClockReading {
	bool taken = false;
	uint16_t count = 0;
	Irq0Edges edges;   /* before it */
	size_t before = 0; /* it came before ports[before] */
	int tick = -1;	   /* the BIOS tick count's low word then; -1: not known */
};

/* One INT 21h call, which the stand-in answered. */
struct DosCall {
	int64_t us_begin, us_end; /* guest clock, as PortAccess::us */
	uint8_t ah, al, bl;
	std::string out;		   /* bytes it put on standard output */
	size_t before;			   /* it came before ports[before] */
	ClockReading begin = {}, end = {}; /* counter 0 as the call began and ended */
};

enum class End {
	none,		       /* the trace stops without an end: hung or killed */
	exit,		       /* INT 21h 4Ch, 00h or INT 20h */
	resident,	       /* INT 27h or INT 21h 31h: ended, but its memory kept */
	ctrl_c,		       /* the INT 23h default */
	unsupported,	       /* a DOS call the stand-in does not answer */
	standin_failed,	       /* the stand-in could not load the program */
	writes_without_end,    /* stopped before a write past WRITES_LIMIT bytes in all */
	cpu_fault,	       /* a divide error or invalid instruction it left unhandled */
	dos_calls_without_end, /* stopped at a DOS call past DOS_CALLS_LIMIT */
	/* stopped once QEMU's trace passed QemuOptions::trace_bytes: more
	 * port accesses than any run makes */
	accesses_without_end,
};

struct ProgramTrace {
	bool started = false;
	std::vector<PortAccess> ports;
	std::vector<DosCall> dos;
	End end = End::none;
	uint8_t code = 0;	     /* return code, for End::exit and End::resident */
	uint16_t unsupported_ax = 0; /* for End::unsupported */
	uint8_t standin_error = 0;   /* for End::standin_failed */
	/* for End::cpu_fault: the exception's vector and where it came */
	uint8_t cpu_fault_vector = 0;
	uint16_t cpu_fault_cs = 0, cpu_fault_ip = 0;
	int64_t us_end = 0;	  /* guest clock, as PortAccess::us */
	ClockReading start, last; /* counter 0 just before the start; its last reading */
	Irq0Edges edges;	  /* all IRQ 0's level changes up to the end */
	/* The BIOS's INT 15h waits (AH=86h) the program asked for, each
	 * before ports[i]: each ends within one of the RTC's periods, 1/1024
	 * s, after the time asked, which the program cannot make finer. */
	std::vector<size_t> bios_waits;
	/* For End::ctrl_c: the stand-in's default INT 23h handler found the
	 * registers, flags or stack not as DOS gave them to the program's
	 * handler; int23_changes says which (Int23Change bits). */
	bool int23_changed_state = false;
	uint8_t int23_changes = 0;
	/* At the exit: the interrupt vectors (not 22h-24h, which DOS restores)
	 * not as they were when the program started. */
	std::vector<uint8_t> vectors_changed;
};

enum Int23Change : uint8_t {
	int23_registers = 1, /* EAX-EBP, DS, ES, FS, GS */
	int23_flags = 2,
	int23_stack = 4, /* SS:SP, or the return address and flags on it */
};

struct QemuRun {
	bool ran = false;		  /* QEMU started and ended on its own */
	std::string error;		  /* why not */
	int qemu_status = -1;		  /* QEMU's exit status */
	double seconds = 0;		  /* wall time */
	std::string console;		  /* bytes on the debug console: standard output */
	std::filesystem::path wav;	  /* in the workdir; empty if none kept */
	std::filesystem::path trace_file; /* in the workdir, if kept */
	ProgramTrace trace;
	/* QEMU ended on the stand-in's debug-exit write, its status the
	 * return code's; false for a disk that waits for a key at the end */
	bool debug_exit = true;
	/* when the watchdog stopped a program that did not exit, by the PC's
	 * clock from the program's start (as PortAccess::us); -1: it was not */
	int64_t stopped_us = -1;
	bool trace_cut = false; /* stopped at QemuOptions::trace_bytes */
};

/* QEMU's PC as every run here has it, in a folder of the run's own: the
 * PC's clock at 2^icount_shift ns an instruction, the BIOS's clock from a
 * fixed date, no devices but those asked for, the speaker recorded to
 * speaker.wav, the debug console to console.out, every port access and
 * IRQ 0's level to trace.log. The disk and the way out are the caller's. */
std::vector<std::string> qemu_pc_args(unsigned icount_shift);

/* The most a program may ask to write in all (any handle) before the
 * stand-in stops its run (End::writes_without_end): WRITES_LIMIT. */
uint32_t writes_limit();
/* And the DOS calls it may make (End::dos_calls_without_end): DOS_CALLS_LIMIT. */
uint32_t dos_calls_limit();
/* A CPU exception the stand-in stops a run on (End::cpu_fault), in words:
 * "a divide error", "an invalid instruction". */
const char *cpu_fault_words(uint8_t vector);

/* The disk the stand-in boots from: itself, a config sector, the program. */
std::vector<uint8_t> make_disk(const std::vector<uint8_t> &com, const QemuCase &c);

/* Why the stand-in cannot play this case, or "" if it can. */
std::string check_case(const QemuCase &c);

/* Read QEMU's trace log of port accesses and keep what the program did. */
bool read_trace(const std::filesystem::path &log, ProgramTrace &out, std::string &error);

QemuRun run_qemu(const std::filesystem::path &com, const QemuCase &c, const QemuOptions &options);

} // namespace emu

#endif
