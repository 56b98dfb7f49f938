/*
 * Runs a DOS program in DOSBox (Debian's package), headless unless asked
 * for a window, and brings back what it wrote and its exit status.
 */
#ifndef EMU_DOSBOX_H
#define EMU_DOSBOX_H

#include <filesystem>
#include <string>

namespace emu {

struct DosboxOptions {
	/* Show DOSBox's window and let the program write to its console;
	 * otherwise standard output goes to a file on the mounted drive. */
	bool window = false;
	/* Where the C: drive is assembled; a fresh temporary folder if empty. */
	std::filesystem::path workdir;
	int timeout_seconds = 60; /* 0: wait as long as it takes */
};

struct DosboxRun {
	bool ran = false;     /* DOSBox started and the batch file finished */
	std::string error;    /* why not, when !ran */
	std::string output;   /* bytes of standard output (empty with a window) */
	int exit_status = -1; /* the program's ERRORLEVEL, 0 to 255 */
	double seconds = 0;   /* wall time of the DOSBox run */
};

/* Run the .COM once, under its own (8.3) name on C:, and report what it did. */
DosboxRun run_dosbox(const std::filesystem::path &com, const DosboxOptions &options = {});

} // namespace emu

#endif
