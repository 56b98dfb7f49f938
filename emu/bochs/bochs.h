/*
 * Runs a DOS .COM program on Bochs's PC (its own CPU, 8254, speaker and
 * BIOS) with our DOS stand-in booted from a floppy, and brings back what
 * it wrote to standard output, its return code and the speaker's sound.
 */
#ifndef EMU_BOCHS_H
#define EMU_BOCHS_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "com_file.h"

namespace emu {

struct BochsOptions {
	std::filesystem::path workdir; /* the run's files go here; made if missing */
	int timeout_seconds = default_timeout_seconds;
};

struct BochsRun {
	bool ran = false;      /* Bochs started and the program ended */
	bool hung = false;     /* the program did not end within the time limit */
	std::string error;     /* why not */
	int bochs_status = -1; /* Bochs's own exit status */
	double seconds = 0;    /* wall time */
	std::string console;   /* bytes written to port 0xE9: standard output */
	int exit_status = -1;  /* the program's return code */
	std::filesystem::path wav;
};

/* Bochs's speaker changes its level only on whole samples of its 44.1 kHz
 * recording, each half period cut down to whole samples: the rate a
 * square wave of hz plays at there. */
constexpr double bochs_sample_rate = 44100;
double bochs_pitch(double hz);

/* A 1.44 MB floppy image: the stand-in, its config (console), the program. */
std::vector<uint8_t> make_floppy(const std::vector<uint8_t> &com);

/* Where the stand-in halts for good, as linear addresses: first the
 * stand-in's own failure, then the program's end. */
std::vector<uint32_t> halt_loops();

/* From Bochs's output, with the debugger stopped at a halt loop and its
 * registers shown: the program's bytes on port 0xE9, and where it
 * stopped with AL and BL. False if Bochs never got there. */
struct BochsStop {
	std::string console;
	uint32_t address = 0;
	uint8_t al = 0, bl = 0;
};
bool read_bochs_output(const std::string &out, BochsStop &stop);

BochsRun run_bochs(const std::filesystem::path &com, const BochsOptions &options);

} // namespace emu

#endif
