/* pitverify's command line: its options, cases and exit codes explained. */
#ifndef VERIFY_CLI_H
#define VERIFY_CLI_H

#include <filesystem>
#include <string>

#include "verify.h"

namespace verify {

struct CommandLine {
	std::filesystem::path com;
	std::filesystem::path json; /* empty: in the run's folder */
	std::filesystem::path runs; /* where run folders go; empty: beside the program */
	Options options;	    /* options.workdir is left to the caller */
};

/* What the tool calls itself: the name it was run by (tools/verify runs
 * it as "verify"), else pitverify. */
std::string tool_name(int argc, const char *const *argv);

/* -1 when the verification is to go ahead; otherwise the exit status (0
 * after --help, 2 for a command line that is wrong), with the text to show
 * on standard output (out) or standard error (err). */
int parse_command_line(int argc, const char *const *argv, CommandLine &cl, std::string &out,
		       std::string &err);

} // namespace verify

#endif
