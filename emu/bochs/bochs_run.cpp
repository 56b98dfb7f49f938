/*
 * bochs-run [--workdir DIR] PROGRAM.COM: runs a DOS program once on
 * Bochs's PC with our DOS stand-in, headless. Prints what it wrote (as
 * UTF-8), its exit status, the tone the speaker played and where the
 * recording is.
 */
#include <cstdio>
#include <cstring>

#include "bochs.h"
#include "cp866.h"
#include "process.h"
#include "wav.h"

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
	emu::BochsOptions options;
	const char *com = nullptr;
	bool usage = false, help = false;

	for (int i = 1; i < argc; i++) {
		if (!std::strcmp(argv[i], "--help"))
			help = true;
		else if (!std::strcmp(argv[i], "--workdir") && i + 1 < argc)
			options.workdir = argv[++i];
		else if (argv[i][0] != '-' && !com)
			com = argv[i];
		else
			usage = true;
	}
	if (help || !com || usage) {
		std::fprintf(help ? stdout : stderr,
			     "usage: bochs-run [--workdir DIR] PROGRAM.COM\n"
			     "Runs the program on Bochs's PC with the DOS stand-in (a floppy),\n"
			     "standard output on the console. The run's files (the speaker's\n"
			     "WAV among them) stay in DIR; without it, in a temporary folder\n"
			     "removed at the end. Exit status: the program's, 2 if it could\n"
			     "not be run.\n");
		return help ? 0 : 2;
	}
	fs::path tmp;
	std::string error;
	if (options.workdir.empty()) {
		if (!emu::make_temp_dir("bochs-run", tmp, error)) {
			std::fprintf(stderr, "bochs-run: %s\n", error.c_str());
			return 2;
		}
		options.workdir = tmp;
	}
	std::fprintf(stderr, "running %s on Bochs (about 8 s)...\n", com);
	emu::BochsRun run = emu::run_bochs(com, options);
	std::fputs(emu::cp866_to_utf8(run.console).c_str(), stdout);
	int status = 2;
	if (!run.ran) {
		std::fprintf(stderr, "bochs-run: %s\n", run.error.c_str());
	} else {
		emu::Sound s = emu::read_wav(run.wav);
		std::printf("exit status %d, %.1f s\n", run.exit_status, run.seconds);
		for (const emu::Tone &t : s.tones)
			std::printf("tone %.2f Hz for %.1f ms from %.1f ms\n", t.hz, t.ms,
				    t.start_ms);
		if (tmp.empty())
			std::printf("recording: %s\n", run.wav.c_str());
		status = run.exit_status;
	}
	std::error_code ec;
	if (!tmp.empty())
		fs::remove_all(tmp, ec);
	return status;
}
