/* The command line of a harness tool, through CLI11. */
#ifndef EMU_COMMAND_LINE_H
#define EMU_COMMAND_LINE_H

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "com_file.h"

namespace emu {

/* A whole number from lo to hi, told in the words of `what` when it is not
 * (no description of its own: the help shows the option's type name alone). */
inline CLI::Validator whole_number(long lo, long hi, const std::string &what)
{
	return CLI::Validator(
	    [=](std::string &s) -> std::string {
		    size_t used = 0;
		    long v = 0;
		    try {
			    v = std::stol(s, &used);
		    } catch (const std::exception &) {
			    used = 0;
		    }
		    if (used && used == s.size() && v >= lo && v <= hi)
			    return "";
		    return "takes " + what + ", not \"" + s + "\"";
	    },
	    "");
}

/* One of `names`, as written. */
inline CLI::Validator one_of(const std::vector<std::string> &names)
{
	return CLI::Validator(
	    [=](std::string &s) -> std::string {
		    std::string list;
		    for (const std::string &n : names) {
			    if (s == n)
				    return "";
			    list += (list.empty() ? "" : ", ") + n;
		    }
		    return "\"" + s + "\" is not one of " + list;
	    },
	    "");
}

/* --timeout SECONDS, the same for every tool: 0 for no limit, at most an hour. */
inline CLI::Option *add_timeout(CLI::App &app, int &timeout_seconds, const std::string &what)
{
	return app
	    .add_option("--timeout", timeout_seconds,
			"end " + what + " after this many seconds (0: no limit)")
	    ->default_val(timeout_seconds)
	    ->type_name("SECONDS")
	    ->check(whole_number(0, 3600, "whole seconds from 0 (no limit) to 3600"));
}

/* The options every harness tool has: the program, and the time limit. */
inline void add_program_and_timeout(CLI::App &app, std::string &com, int &timeout_seconds,
				    const std::string &emulator)
{
	app.add_option("PROGRAM.COM", com,
		       "the program (1 to " + std::to_string(max_com_bytes) + " bytes; any path)")
	    ->required()
	    ->type_name("");
	add_timeout(app, timeout_seconds, emulator);
}

/* -1 to go on; else the status to exit with: 0 after --help, 2 (and the
 * message, naming what was wrong) for a command line it cannot take. */
/* The program's standard output as the tools print it (UTF-8), ended on
 * a line of its own, so that what the tool says next starts a new one. */
inline void print_program_output(const std::string &utf8)
{
	std::fputs(utf8.c_str(), stdout);
	if (!utf8.empty() && utf8.back() != '\n')
		std::fputs("\n", stdout);
}

inline int parse_command_line(CLI::App &app, int argc, char **argv)
{
	try {
		app.parse(argc, argv);
	} catch (const CLI::ParseError &e) {
		int status = app.exit(e);
		return status == 0 ? 0 : 2;
	}
	return -1;
}

/* A tool's main: whatever throws is told, and the status is 2 (the
 * tool's folders are gone by then: the stack has unwound). */
inline int guarded_main(const char *tool, int argc, char **argv, int (*body)(int, char **))
{
	try {
		return body(argc, argv);
	} catch (const std::exception &e) {
		std::fprintf(stderr, "%s: %s\n", tool, e.what());
	} catch (...) {
		std::fprintf(stderr, "%s: failed\n", tool);
	}
	return 2;
}

} // namespace emu

#endif
