/*
 * Runs a DOS program in DOSBox (Debian's package), headless unless asked
 * for a window, and brings back what it wrote and its exit status. DOSBox
 * sees only a private copy of the program under a fixed 8.3 name in a
 * folder of the run's own, whatever the program's path holds.
 */
#ifndef EMU_DOSBOX_H
#define EMU_DOSBOX_H

#include <cstdint>
#include <filesystem>
#include <string>

#include "com_file.h"

namespace emu {

struct DosboxOptions {
	/* Show DOSBox's window and let the program write to its console;
	 * otherwise standard output goes to a file on the mounted drive. */
	bool window = false;
	/* With a window: it closes this long after the program ends (a key
	 * in it closes it at once). */
	int close_after_seconds = 5;
	/* Where the run's log, configuration and output are kept; nothing
	 * is kept if empty. */
	std::filesystem::path workdir;
	int timeout_seconds = default_timeout_seconds; /* 0: wait as long as it takes */
	/* Headless: the bytes of standard output past which the run is
	 * stopped, a program that writes without end; 0: no bound. */
	uint64_t output_limit = 0;
	/* How long the program may run from its start (the host's clock,
	 * DOSBox's own start left out) before DOSBox is stopped; 0: only
	 * timeout_seconds bounds it. */
	double program_limit_seconds = 0;
};

struct DosboxRun {
	bool ran = false;  /* DOSBox started and the batch file finished */
	std::string error; /* why not, when !ran */
	/* the program ran but was stopped: it wrote more than output_limit
	 * bytes (output holds the first output_limit), or it did not end
	 * within program_limit_seconds or timeout_seconds */
	bool writes_without_end = false;
	bool hung = false;
	std::string output;   /* bytes of standard output (empty with a window) */
	int exit_status = -1; /* the program's ERRORLEVEL, 0 to 255 */
	/* it ended but kept memory (INT 27h, INT 21h AH=31h): DOS loaded the
	 * next program this many bytes higher than the one before it */
	bool resident = false;
	long kept_bytes = 0;
	double seconds = 0; /* wall time of the DOSBox run */
	/* From just before the program started to just after it ended, as
	 * the host saw the batch file's marks appear; -1 if not seen. */
	double program_seconds = -1;
};

/* Run the .COM once and report what it did. */
DosboxRun run_dosbox(const std::filesystem::path &com, const DosboxOptions &options = {});

} // namespace emu

#endif
