/*
 * Runs a DOS .COM program on Bochs's PC (its own CPU, 8254, speaker and
 * BIOS) with our DOS stand-in booted from a floppy, and brings back what
 * it wrote to standard output, its return code and the speaker's tones.
 * Bochs keeps a clock of its own: a fixed number of instructions a
 * second, whatever the host does, so every run of a program is the same.
 */
#ifndef EMU_BOCHS_H
#define EMU_BOCHS_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "boot_disk.h"
#include "com_file.h"
#include "wav.h"

namespace emu {

/* Bochs's clock: instructions a second (a fast 386's, Bochs's default). */
constexpr uint64_t bochs_ips = 4000000;

struct BochsOptions {
	std::filesystem::path workdir; /* the run's files go here; made if missing */
	/* by Bochs's clock from the program's start (0: none); the host's
	 * time is cut off later (bochs_host_limit), should Bochs's stop */
	int timeout_seconds = default_timeout_seconds;
};

/* How long the host lets Bochs run for a time limit on Bochs's clock:
 * the limit and Bochs's own start, with room for a slow host. */
int bochs_host_limit(int timeout_seconds);

struct BochsRun {
	bool ran = false;  /* Bochs started and the program ended */
	bool hung = false; /* the program did not end within the time limit */
	/* stopped by the stand-in as it asked to write more than WRITES_LIMIT
	 * bytes in all: console holds what it wrote until then */
	bool writes_without_end = false;
	bool dos_calls_without_end = false; /* and past DOS_CALLS_LIMIT DOS calls */
	/* stopped by the stand-in at a CPU exception the program left
	 * unhandled: its vector (0 or 6); -1 if not */
	int cpu_fault_vector = -1;
	/* it ended by staying resident (INT 27h, INT 21h AH=31h): ran, with
	 * its exit status, at the stand-in's resident_end */
	bool resident = false;
	std::string error;     /* why not */
	int bochs_status = -1; /* Bochs's own exit status */
	double seconds = 0;    /* host time, Bochs's start and end included */
	double program_ms = 0; /* the program's run, on Bochs's clock */
	std::string console;   /* bytes written to port 0xE9: standard output */
	int exit_status = -1;  /* the program's return code */
	/* the speaker's tones, on Bochs's clock from the program's start */
	Sound speaker;
	bool speaker_left_on = false; /* still sounding when the program ended */
	/* the screen's text memory then: 80x25 characters, each with its attribute */
	std::string text_screen;
};

/* A 1.44 MB floppy image: the stand-in, its config (console), the program. */
std::vector<uint8_t> make_floppy(const std::vector<uint8_t> &com);

/* Where the stand-in halts for good, as linear addresses: first the
 * stand-in's own failure, then the program's end. */
std::vector<uint32_t> halt_loops();

/* Where the stand-in halts a program that writes without end (M_WRITES),
 * and one that met a CPU exception it left unhandled (M_CPU_FAULT), as
 * linear addresses; 0 if the stand-in does not show it. */
uint32_t writes_limit_halt();
uint32_t cpu_fault_halt();
uint32_t dos_calls_limit_halt(); /* past DOS_CALLS_LIMIT calls (M_DOS_CALLS) */

/* Where the stand-in starts the program (its PSP's 0100h), as a linear
 * address; 0 if the stand-in does not show it. */
uint32_t program_entry();

/* From Bochs's output, with the debugger stopped at the program's entry
 * (if it got there), then at a halt loop or the time limit, and its
 * registers shown: the program's bytes on port 0xE9, where and when
 * (Bochs's ticks: instructions) it stopped, with AL and BL. False if
 * Bochs never got to a stop after its start. */
struct BochsStop {
	std::string console;
	bool entered = false;	 /* it stopped at the program's entry first */
	uint64_t entry_tick = 0; /* then */
	bool ended = false;	 /* it stopped again (or first, not entered): */
	bool time_limit = false; /* at the time limit, not a halt loop */
	uint32_t address = 0;
	uint64_t tick = 0;
	uint8_t al = 0, bl = 0;
};
bool read_bochs_output(const std::string &out, BochsStop &stop);

/* The speaker's tones from Bochs's log (its display tells each beep, with
 * its frequency, at Bochs's tick): from tick `from` on, in ms of ips
 * instructions a second. A beep still on at tick `end` (ended by Bochs's
 * own exit) sets left_on. */
Sound read_bochs_beeps(const std::string &log, uint64_t from, uint64_t end, uint64_t ips,
		       bool &left_on);

BochsRun run_bochs(const std::filesystem::path &com, const BochsOptions &options);

/* The same for a floppy image of the stand-in's, whose program's run is
 * over at `end`, with its return code in AL (0: the stand-in's halt loop). */
BochsRun run_bochs_floppy(const std::vector<uint8_t> &img, uint32_t end,
			  const BochsOptions &options);

} // namespace emu

#endif
