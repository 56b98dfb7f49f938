/*
 * bochs-run: runs a DOS program once on Bochs's PC with our DOS stand-in,
 * headless, on Bochs's own clock. Prints what it wrote (as UTF-8), its exit
 * status, its run and the tones the speaker played, by that clock.
 */
#include <cstdio>

#include "bochs.h"
#include "command_line.h"
#include "cp866.h"
#include "interrupt.h"
#include "process.h"

namespace {

int run(int argc, char **argv)
{
	emu::BochsOptions options;
	std::string com;

	emu::OptionParser app(
	    "Runs a DOS .COM program once on Bochs's PC (its own CPU, 8254, speaker and "
	    "BIOS) with our DOS stand-in booted from a floppy, standard output on the "
	    "console, on Bochs's own clock (4 million instructions a second, whatever the "
	    "host does: every run of a program is the same). Prints what the program "
	    "wrote (in UTF-8), its exit status, how long it ran and the tones the "
	    "speaker played (as Bochs tells each beep), all by that clock.",
	    "bochs-run");
	emu::add_program_and_timeout(app, com, options.timeout_seconds, "Bochs");
	app.option("--workdir", options.workdir,
		   "keep the run's files here (made if missing): floppy.img, bochsrc, "
		   "bochs.cmds, bochs.out, bochs.log; by default nothing is kept")
	    .type_name("DIR");
	app.footer("The time limit (--timeout) is on Bochs's clock from the program's start; "
		   "the host gives Bochs 30 s more of its own time, and a CPU halted with "
		   "interrupts off (Bochs's clock stops there) ends the run at once.\n"
		   "Exit status: the program's own (0 to 255); 2 when it could not be run (no "
		   "such file, not a regular file, empty or over 65280 bytes, Bochs missing or "
		   "failing, no network namespace for it, the time limit, Ctrl-C), with the "
		   "reason.");
	if (int status = app.parse(argc, argv); status >= 0)
		return status;

	std::string bytes, error;
	if (!emu::read_com(com, bytes, error)) { /* before saying it runs */
		std::fprintf(stderr, "bochs-run: %s\n", error.c_str());
		return 2;
	}
	emu::catch_interrupts();
	/* Bochs's files go somewhere even when they are not kept */
	emu::TempDir scratch;
	if (options.workdir.empty()) {
		if (!scratch.make("bochs-run", error)) {
			std::fprintf(stderr, "bochs-run: %s\n", error.c_str());
			return 2;
		}
		options.workdir = scratch.path();
	}
	/* Bochs's own start takes a second or so; a program that does not end
	 * runs on to the limit on Bochs's clock, which Bochs reaches faster or
	 * slower than the host's, as the host allows */
	if (options.timeout_seconds > 0)
		std::fprintf(stderr,
			     "running %s on Bochs: a second or so, but a program that does not "
			     "end runs until %d s of Bochs's clock, which can take half a minute "
			     "or more...\n",
			     com.c_str(), options.timeout_seconds);
	else
		std::fprintf(stderr,
			     "running %s on Bochs: a second or so, but with no time limit a "
			     "program that does not end runs until interrupted...\n",
			     com.c_str());
	emu::BochsRun run = emu::run_bochs(com, options);
	if (!run.ran || emu::interrupted()) {
		std::fprintf(stderr, "bochs-run: %s\n",
			     run.ran ? "interrupted" : run.error.c_str());
		return 2;
	}
	emu::print_program_output(emu::cp866_to_utf8(run.console));
	std::printf("exit status: %d (Bochs's PC, DOS stand-in; the program ran %.1f ms by "
		    "Bochs's clock, %.1f s of the host's time for Bochs's whole run)\n",
		    run.exit_status, run.program_ms, run.seconds);
	for (const emu::Tone &t : run.speaker.tones)
		std::printf("tone: %.2f Hz for %.1f ms, from %.1f ms into the program's run\n",
			    t.hz, t.ms, t.start_ms);
	if (run.speaker_left_on)
		std::printf("(the speaker was still on when the program ended)\n");
	return run.exit_status;
}

} // namespace

int main(int argc, char **argv)
{
	return emu::guarded_main("bochs-run", argc, argv, run);
}
