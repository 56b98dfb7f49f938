/*
 * dosbox-run: runs a DOS program once in DOSBox. Headless, it prints what
 * the program wrote (as UTF-8) and its exit status; with --window the
 * program writes to DOSBox's own screen, which closes by itself a few
 * seconds after the program ends.
 */
#include <cstdio>

#include "command_line.h"
#include "cp866.h"
#include "dosbox.h"
#include "interrupt.h"

namespace {

// Returns the program's own status when it finished and 2 when the run failed or was interrupted.
// A program can exit with 2 as well; the message on standard error, and no status line on standard
// output, mark the failed run.
int run(int argc, char **argv)
{
	emu::DosboxOptions options;
	std::string com;

	emu::OptionParser app(
	    "Runs a DOS .COM program once in DOSBox. Headless (the default), standard "
	    "output goes to a file on DOSBox's drive C: and is printed here in UTF-8, "
	    "then the exit status. With --window, DOSBox's window shows the program and "
	    "plays the speaker.",
	    "dosbox-run");
	emu::add_program_and_timeout(app, com, options.timeout_seconds, "DOSBox");
	emu::Option window =
	    app.flag("--window", options.window,
		     "show DOSBox's window (needs a display); it closes by itself a few seconds "
		     "after the program ends, at once on a key");
	app.option("--close-after", options.close_after_seconds,
		   "with --window: seconds the window stays after the program ends")
	    .default_val(options.close_after_seconds)
	    .type_name("SECONDS")
	    .check(emu::whole_number(0, 3600, "whole seconds from 0 to 3600"))
	    .needs(window);
	app.option("--workdir", options.workdir,
		   "keep the run's files here: dosbox.conf, dosbox.log, RUN.BAT, OUT.TXT "
		   "(standard output), RC.TXT (exit status); by default nothing is kept")
	    .type_name("DIR");
	app.footer("Exit status: the program's own (0 to 255); 2 when it could not be run "
		   "(no such file, not a regular file, empty or over 65280 bytes, DOSBox "
		   "missing or failing, the time limit, Ctrl-C), with the reason on standard "
		   "error. DOSBox runs on a private copy in a temporary folder, removed on "
		   "every exit.");
	// A status of zero or more ends the process here; a negative one means that the options are
	// set and the run goes on.
	if (int status = app.parse(argc, argv); status >= 0)
		return status;

	emu::catch_interrupts();
	if (options.window)
		std::printf(
		    "DOSBox's window closes by itself %d s after the program ends; a key in "
		    "it closes it at once.\n",
		    options.close_after_seconds);
	// Standard output may be buffered when it is not a terminal, and the notice has to be out
	// before run_dosbox blocks for the length of the run.
	std::fflush(stdout);
	emu::DosboxRun run = emu::run_dosbox(com, options);
	// An interrupt can come when the batch file has already finished. ran is then true and error
	// holds no reason, so a fixed word is printed.
	if (!run.ran || emu::interrupted()) {
		std::fprintf(stderr, "dosbox-run: %s\n",
			     run.ran ? "interrupted" : run.error.c_str());
		return 2;
	}
	emu::print_program_output(emu::cp866_to_utf8(run.output));
	// program_seconds stays -1 when the start or end mark was not seen; the time is then left out
	// rather than printed as a negative number.
	if (run.program_seconds >= 0)
		std::printf("exit status: %d (DOSBox; the program ran %.1f s)\n", run.exit_status,
			    run.program_seconds);
	else
		std::printf("exit status: %d (DOSBox)\n", run.exit_status);
	return run.exit_status;
}

} // namespace

int main(int argc, char **argv)
{
	return emu::guarded_main("dosbox-run", argc, argv, run);
}
