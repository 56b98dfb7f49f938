/*
 * Describes the command line to an option parser and writes the help text that follows the
 * options. parse_command_line ties the options to fields of the caller's CommandLine, adds the
 * footer and then runs the parser, whose status and texts go back unchanged. The parser is built
 * anew on each call, so nothing is kept between calls.
 */
#include "cli.h"

#include <sstream>

#include "command_line.h"
#include "qemu.h"

namespace verify {

namespace {

std::string footer()
{
	std::ostringstream o;

	o << "\nCases (each on an emulated PC none of us wrote; all run unless --case "
	     "names some):\n";
	// The case list is built from the table, so a case added there appears in the help by itself.
	for (const CaseInfo &c : case_table())
		o << "  " << c.name << " (" << emulator_name(c.emulator) << "): " << c.setting
		  << ".\n      Proves " << c.proves << ".\n";
	// This part is fixed text: a change to the exit codes, the size limit or the names of the
	// files written must be made here as well.
	o << "\nExit status:\n"
	     "  0  every case holds\n"
	     "  1  the program is at fault: some case fails\n"
	     "  2  it could not be judged: the file is missing, not a regular file, empty\n"
	     "     or larger than a .COM can be (65280 bytes), refused before any case\n"
	     "     runs; an emulator is missing or failed to start; the host was too busy\n"
	     "     to time DOSBox, which keeps the host's time (timing faults with signs\n"
	     "     of a stall, after two reruns; QEMU and Bochs keep clocks of their own);\n"
	     "     a wrong command line; or the record could not be written\n"
	     "\nFiles written:\n"
	     "  DIR/RUN/           this run's own folder: DIR is NAME.verify beside the\n"
	     "                     program (or --workdir), RUN its start time and pid,\n"
	     "                     so runs at once never share one\n"
	     "  DIR/RUN/CASE/      each case's files: QEMU's log, console, disk image and\n"
	     "                     speaker recording (speaker.wav); DOSBox's drive and log\n"
	     "  DIR/RUN/record.json  the full record as JSON (or --json FILE)\n"
	     "  DIR/RUN/index.html   a page that shows the record\n"
	     "Progress goes to standard error, the report to standard output.\n";
	return o.str();
}

} // namespace

std::string tool_name(int argc, const char *const *argv)
{
	// Covers an empty argument list and a null argv[0], and drops any directory: "tools/verify"
	// gives "verify". A path that ends in a slash has no file name and falls to the default below.
	std::string name =
	    argc > 0 && argv[0] ? std::filesystem::path(argv[0]).filename().string() : "";
	return name.empty() ? "pitverify" : name;
}

int parse_command_line(int argc, const char *const *argv, CommandLine &cl, std::string &out,
		       std::string &err)
{
	emu::OptionParser app{
	    "Runs a PITDEMO-like .COM program on emulated PCs (QEMU, DOSBox and Bochs) "
	    "and judges, from the outside, whether it does exactly what PITDEMO must.",
	    tool_name(argc, argv)};
	// The same names serve as the check on --case below, so a misspelt case is caught while
	// parsing, before any emulator runs.
	std::vector<std::string> names = case_names();

	app.option("PATH.COM", cl.com, "the program to judge").required().type_name("");
	app.option("--json", cl.json, "write the record to FILE, not into the run's folder")
	    .type_name("FILE");
	app.option("--workdir", cl.runs,
		   "make the run's folder inside DIR, not in NAME.verify beside the program")
	    .type_name("DIR");
	app.option("--case", cl.options.cases,
		   "run only this case, one of those below (repeat for more)")
	    .type_name("NAME")
	    .check(emu::one_of(names));
	app.flag("--keep-trace", cl.options.keep_trace,
		 "keep QEMU's trace of every port access (large) in each case's folder");
	// The limit in this text comes from guest_limit_seconds, so the help follows a change of it.
	// The timeout set here is a separate limit, and on QEMU it matters only if that one does not
	// stop the program first.
	emu::add_timeout(
	    app, cl.options.timeout_seconds,
	    "an emulator's run (the program hangs: a FAIL; on QEMU a backstop, as QEMU "
	    "stops a program after " +
		std::to_string(emu::guest_limit_seconds()) + " s of the PC's time)");
	app.footer(footer());

	// Parsing comes last, once every option and the footer are in place; the caller should go on
	// to use cl only when this returns -1.
	return app.parse(argc, argv, out, err);
}

} // namespace verify
