/*
 * bochs-run: runs a DOS program once on Bochs's PC with our DOS stand-in,
 * headless. Prints what it wrote (as UTF-8), its exit status, the tone the
 * speaker played and where the recording is kept.
 */
#include <cstdio>

#include "bochs.h"
#include "command_line.h"
#include "cp866.h"
#include "hw/pit.h"
#include "interrupt.h"
#include "process.h"
#include "wav.h"

namespace {

int run(int argc, char **argv)
{
	emu::BochsOptions options;
	std::string com;

	CLI::App app("Runs a DOS .COM program once on Bochs's PC (its own CPU, 8254, speaker and "
		     "BIOS) with our DOS stand-in booted from a floppy, standard output on the "
		     "console. Prints what the program wrote (in UTF-8), its exit status and the "
		     "tone the speaker played, from Bochs's WAV recording.",
		     "bochs-run");
	emu::add_program_and_timeout(app, com, options.timeout_seconds, "Bochs");
	app.add_option("--workdir", options.workdir,
		       "keep the run's files here (made if missing): floppy.img, bochsrc, "
		       "bochs.log, speaker.wav; by default nothing is kept")
	    ->type_name("DIR");
	app.footer("Exit status: the program's own (0 to 255); 2 when it could not be run (no "
		   "such file, not a regular file, empty or over 65280 bytes, Bochs missing or "
		   "failing, no network namespace for it, the time limit, Ctrl-C), with the "
		   "reason.");
	if (int status = emu::parse_command_line(app, argc, argv); status >= 0)
		return status;

	std::string bytes, error;
	if (!emu::read_com(com, bytes, error)) { /* before saying it runs */
		std::fprintf(stderr, "bochs-run: %s\n", error.c_str());
		return 2;
	}
	emu::catch_interrupts();
	/* the recording is measured here even when it is not kept */
	emu::TempDir scratch;
	if (options.workdir.empty()) {
		if (!scratch.make("bochs-run", error)) {
			std::fprintf(stderr, "bochs-run: %s\n", error.c_str());
			return 2;
		}
		options.workdir = scratch.path();
	}
	std::fprintf(stderr, "running %s on Bochs (about 8 s)...\n", com.c_str());
	emu::BochsRun run = emu::run_bochs(com, options);
	if (!run.ran || emu::interrupted()) {
		std::fprintf(stderr, "bochs-run: %s\n",
			     run.ran ? "interrupted" : run.error.c_str());
		return 2;
	}
	std::fputs(emu::cp866_to_utf8(run.console).c_str(), stdout);
	std::printf("exit status: %d (Bochs's PC, DOS stand-in; Bochs ran %.1f s, its own start "
		    "and end included)\n",
		    run.exit_status, run.seconds);
	emu::Sound s = emu::read_wav(run.wav);
	for (const emu::Tone &t : s.tones)
		std::printf("tone: %.2f Hz for %.1f ms from %.1f ms\n", t.hz, t.ms, t.start_ms);
	const double count_1403 = (double)PIT_HZ / 1403;
	std::printf("(Bochs's speaker plays a square wave at whole samples of its %.1f kHz "
		    "recording: %.2f Hz, count 1403, sounds at %.1f Hz there)\n",
		    emu::bochs_sample_rate / 1000, count_1403, emu::bochs_pitch(count_1403));
	if (scratch.path().empty())
		std::printf("recording: %s\n", run.wav.c_str());
	return run.exit_status;
}

} // namespace

int main(int argc, char **argv)
{
	return emu::guarded_main("bochs-run", argc, argv, run);
}
