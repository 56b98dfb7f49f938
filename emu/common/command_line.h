/*
 * The command line of a tool: its options, their checks, --help and the
 * messages for a line it cannot take. CLI11 parses it, compiled once in
 * command_line.cpp: a tool includes this header alone.
 */
#ifndef EMU_COMMAND_LINE_H
#define EMU_COMMAND_LINE_H

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "com_file.h"

namespace CLI {
class App;
class Option;
class Validator;
} // namespace CLI

namespace emu {

/* What an option's value must be (whole_number, one_of, existing_file). */
class Check
{
public:
	explicit Check(std::shared_ptr<const CLI::Validator> validator);
	const CLI::Validator &validator() const
	{
		return *validator_;
	}

private:
	std::shared_ptr<const CLI::Validator> validator_;
};

/* A whole number from lo to hi, told in the words of `what` when it is not
 * (no description of its own: the help shows the option's type name alone). */
Check whole_number(long lo, long hi, const std::string &what);
/* One of `names`, as written. */
Check one_of(const std::vector<std::string> &names);
/* A file that exists (the help shows it as FILE). */
Check existing_file();

/* One option of a command line, as it was added; each call returns it for
 * the next. */
class Option
{
public:
	explicit Option(CLI::Option *option) : option_(option)
	{
	}
	Option &required();
	Option &type_name(const std::string &name);
	/* the value the help shows (and the option is checked with) */
	Option &default_val(const std::string &value);
	Option &default_val(long value);
	/* the help shows the variable's value as it stands */
	Option &capture_default_str();
	Option &check(const Check &check);
	/* only together with `other` */
	Option &needs(const Option &other);

private:
	CLI::Option *option_;
};

/* A tool's options: each parsed into a variable of the caller's, which
 * must outlive the parser. */
class OptionParser
{
public:
	/* name: the tool's, as the help's usage line shows it (empty: the
	 * name it is run by) */
	explicit OptionParser(const std::string &description, const std::string &name = "");
	~OptionParser();
	OptionParser(const OptionParser &) = delete;
	OptionParser &operator=(const OptionParser &) = delete;

	/* names: "--long", "-s,--long", or a positional's name */
	Option option(const std::string &names, std::string &into, const std::string &help);
	Option option(const std::string &names, std::filesystem::path &into,
		      const std::string &help);
	Option option(const std::string &names, int &into, const std::string &help);
	Option option(const std::string &names, unsigned &into, const std::string &help);
	Option option(const std::string &names, std::vector<std::string> &into,
		      const std::string &help);
	Option flag(const std::string &names, bool &into, const std::string &help);
	/* text after the options in the help */
	void footer(const std::string &text);

	/* -1 to go on; else the status to exit with: 0 after --help (the help
	 * on standard output), 2 for a line it cannot take (the message,
	 * naming what was wrong, on standard error). */
	int parse(int argc, const char *const *argv);
	/* The same, with what it would print kept in out and err. */
	int parse(int argc, const char *const *argv, std::string &out, std::string &err);

private:
	std::unique_ptr<CLI::App> app_;
};

/* --timeout SECONDS, the same for every tool: 0 for no limit, at most an hour. */
Option add_timeout(OptionParser &parser, int &timeout_seconds, const std::string &what);

/* The options every harness tool has: the program, and the time limit. */
void add_program_and_timeout(OptionParser &parser, std::string &com, int &timeout_seconds,
			     const std::string &emulator);

/* The program's standard output as the tools print it (UTF-8), ended on
 * a line of its own, so that what the tool says next starts a new one. */
inline void print_program_output(const std::string &utf8)
{
	std::fputs(utf8.c_str(), stdout);
	if (!utf8.empty() && utf8.back() != '\n')
		std::fputs("\n", stdout);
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
