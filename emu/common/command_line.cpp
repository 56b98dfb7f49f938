/*
 * Wraps CLI11 so that tools never compile against it. An OptionParser owns the CLI::App, and each
 * option() or flag() call binds a caller's variable to it and returns an Option, a bare pointer
 * into that App. An Option is therefore usable only while its parser lives. Checks travel as
 * shared validators, attached by Option::check() and run when parse() reads the line.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <sstream>

namespace emu {

Check::Check(std::shared_ptr<const CLI::Validator> validator) : validator_(std::move(validator))
{
}

Check whole_number(long lo, long hi, const std::string &what)
{
	// Captured by copy, since the validator runs at parse time, long after the arguments here are
	// gone.
	return Check(std::make_shared<CLI::Validator>(
	    [=](std::string &s) -> std::string {
		    size_t used = 0;
		    long v = 0;
		    try {
			    v = std::stol(s, &used);
		    } catch (const std::exception &) {
			    // stol throws when there are no digits or the number overflows a long; 0
			    // characters used marks both as refused.
			    used = 0;
		    }
		    // The whole string must be consumed: "12x" uses 2 of 3 characters and is refused,
		    // though stol read 12.
		    if (used && used == s.size() && v >= lo && v <= hi)
			    return "";
		    return "takes " + what + ", not \"" + s + "\"";
	    },
	    ""));
}

Check one_of(const std::vector<std::string> &names)
{
	return Check(std::make_shared<CLI::Validator>(
	    [=](std::string &s) -> std::string {
		    std::string list;
		    for (const std::string &n : names) {
			    if (s == n)
				    return "";
			    // Built while searching, so it names every choice by the time none has matched:
			    // "a, b" for a and b.
			    list += (list.empty() ? "" : ", ") + n;
		    }
		    return "\"" + s + "\" is not one of " + list;
	    },
	    ""));
}

Check existing_file()
{
	return Check(std::make_shared<CLI::Validator>(CLI::ExistingFile));
}

Option &Option::required()
{
	option_->required();
	return *this;
}

Option &Option::type_name(const std::string &name)
{
	option_->type_name(name);
	return *this;
}

Option &Option::default_val(const std::string &value)
{
	option_->default_val(value);
	return *this;
}

Option &Option::default_val(long value)
{
	option_->default_val(value);
	return *this;
}

Option &Option::capture_default_str()
{
	option_->capture_default_str();
	return *this;
}

Option &Option::check(const Check &check)
{
	option_->check(check.validator());
	return *this;
}

Option &Option::needs(const Option &other)
{
	// One way only: `other` may still be given without this option.
	option_->needs(other.option_);
	return *this;
}

OptionParser::OptionParser(const std::string &description, const std::string &name)
    : app_(std::make_unique<CLI::App>(description, name))
{
}

// Defined here, where CLI::App is a complete type; unique_ptr could not delete it from the header.
OptionParser::~OptionParser() = default;

Option OptionParser::option(const std::string &names, std::string &into, const std::string &help)
{
	return Option(app_->add_option(names, into, help));
}

Option OptionParser::option(const std::string &names, std::filesystem::path &into,
			    const std::string &help)
{
	return Option(app_->add_option(names, into, help));
}

Option OptionParser::option(const std::string &names, int &into, const std::string &help)
{
	return Option(app_->add_option(names, into, help));
}

Option OptionParser::option(const std::string &names, unsigned &into, const std::string &help)
{
	return Option(app_->add_option(names, into, help));
}

Option OptionParser::option(const std::string &names, std::vector<std::string> &into,
			    const std::string &help)
{
	return Option(app_->add_option(names, into, help));
}

Option OptionParser::flag(const std::string &names, bool &into, const std::string &help)
{
	return Option(app_->add_flag(names, into, help));
}

void OptionParser::footer(const std::string &text)
{
	app_->footer(text);
}

int OptionParser::parse(int argc, const char *const *argv)
{
	std::string out, err;
	const int status = parse(argc, argv, out, err);
	std::fputs(out.c_str(), stdout);
	std::fputs(err.c_str(), stderr);
	return status;
}

int OptionParser::parse(int argc, const char *const *argv, std::string &out, std::string &err)
{
	std::ostringstream o, e;
	try {
		app_->parse(argc, argv);
	} catch (const CLI::ParseError &x) {
		// --help also arrives as a ParseError; exit() sorts its text into o or e and gives 0 for
		// it.
		int status = app_->exit(x, o, e);
		out = o.str();
		err = e.str();
		// CLI11 has a different nonzero code for each kind of error; all become 2.
		return status == 0 ? 0 : 2;
	}
	// out and err are left untouched on this path.
	return -1;
}

Option add_timeout(OptionParser &parser, int &timeout_seconds, const std::string &what)
{
	// The caller's value on entry becomes the default, so timeout_seconds must be set before this
	// call.
	return parser
	    .option("--timeout", timeout_seconds,
		    "end " + what + " after this many seconds (0: no limit)")
	    .default_val(timeout_seconds)
	    .type_name("SECONDS")
	    .check(whole_number(0, 3600, "whole seconds from 0 (no limit) to 3600"));
}

void add_program_and_timeout(OptionParser &parser, std::string &com, int &timeout_seconds,
			     const std::string &emulator)
{
	parser
	    .option("PROGRAM.COM", com,
		    "the program (1 to " + std::to_string(max_com_bytes) + " bytes; any path)")
	    .required()
	    .type_name("");
	add_timeout(parser, timeout_seconds, emulator);
}

} // namespace emu
