/*
 * dosbox-run [--window] PROGRAM.COM: runs a DOS program once in DOSBox.
 * Headless, it prints what the program wrote (as UTF-8) and its exit
 * status; with --window the program writes to DOSBox's own screen.
 */
#include <cstdio>
#include <cstring>

#include "cp866.h"
#include "dosbox.h"

int main(int argc, char **argv)
{
	emu::DosboxOptions options;
	const char *com = nullptr;

	for (int i = 1; i < argc; i++) {
		if (!std::strcmp(argv[i], "--window")) {
			options.window = true;
			options.timeout_seconds = 0; /* the user closes it */
		} else
			com = argv[i];
	}
	if (!com) {
		std::fprintf(stderr, "usage: dosbox-run [--window] PROGRAM.COM\n");
		return 2;
	}
	emu::DosboxRun run = emu::run_dosbox(com, options);
	if (!run.ran) {
		std::fprintf(stderr, "dosbox-run: %s\n", run.error.c_str());
		return 2;
	}
	std::fputs(emu::cp866_to_utf8(run.output).c_str(), stdout);
	std::printf("exit status: %d (DOSBox, %.1f s)\n", run.exit_status, run.seconds);
	return 0;
}
