/*
 * comsize PROGRAM.ELF: where the bytes of the .COM made from it go, by
 * part of the program, with the 0x66/0x67 prefix bytes each part's code
 * carries. Exit status 0 when the table accounts for the image (and it
 * is within --max), 1 when it is over --max, 2 when it cannot be told:
 * among that, no line information in the ELF, or a part with no bytes.
 */
#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "command_line.h"
#include "interrupt.h"
#include "listing.h"
#include "objdump.h"
#include "parts.h"

namespace {

// The indent is taken off the name's width, so the numbers line up at any depth: 2 + 46 or 6 + 42
// columns. A longer name is not cut but pushes its numbers to the right.
void row(const std::string &name, const comsize::PartSize &s, int indent)
{
	std::cout << std::string(indent, ' ') << std::left << std::setw(48 - indent) << name
		  << std::right << std::setw(6) << s.bytes << std::setw(10) << s.prefixes << "\n";
}

int run(int argc, char **argv)
{
	emu::OptionParser app{
	    "Prints where the bytes of a .COM go, by part of the program, read from the "
	    "ELF it was copied from (symbols and line information, inlined code charged "
	    "to the function it was written in). The 66/67 column counts the operand- "
	    "and address-size prefix bytes within each part's code; code no part claims "
	    "shows as other. Exit status 0 when the parts add up to the image (and to "
	    "--com's size, within --max), 1 when the total is over --max, 2 when it "
	    "cannot be told (no line information in the ELF, or a part that comes "
	    "out empty)."};
	std::string elf, com, root, objdump = "objdump";
	// Zero means not given for both: no goal is shown and no limit applies.
	unsigned goal = 0, max = 0;
	bool detail = false;

	app.option("elf", elf, "the linked program, before objcopy")
	    .required()
	    .check(emu::existing_file());
	app.option("--com", com, "the .COM made from it: the table's total must be its size")
	    .check(emu::existing_file());
	app.option("--root", root, "source folder the part rules' paths are relative to");
	app.option("--objdump", objdump, "objdump to read the ELF with").capture_default_str();
	app.option("--goal", goal, "size goal in bytes, shown beside the total");
	app.option("--max", max, "exit 1 when the total is over this many bytes");
	app.flag("--detail", detail, "each part's files and functions too");
	// A negative status means carry on; zero or more is already the exit status.
	if (int status = app.parse(argc, argv); status >= 0)
		return status;

	comsize::Breakdown b;
	emu::catch_interrupts(); /* Ctrl-C ends objdump and removes its folder */
	try {
		std::istringstream text(comsize::objdump_listing(objdump, elf));
		comsize::Listing listing = comsize::parse_listing(text);
		// Checked before the breakdown, since the rules match on source files and would have
		// nothing to go by.
		if (!comsize::has_lines(listing)) {
			std::cerr << "comsize: " << elf
				  << " has no line information (build it with -g)\n";
			return 2;
		}
		/* the debug information's paths are absolute */
		if (!root.empty())
			root = std::filesystem::absolute(root).lexically_normal().string();
		// By now root is either empty or absolute with its dots resolved: ./src given in /work has
		// become /work/src.
		b = comsize::break_down(listing, comsize::pitdemo_rules(), root);
	} catch (const std::exception &e) {
		std::cerr << "comsize: " << e.what() << "\n";
		return 2;
	}

	std::string name = std::filesystem::path(com.empty() ? elf : com).filename().string();
	comsize::PartSize total;
	std::cout << std::left << std::setw(48) << name + " by part" << std::right << std::setw(6)
		  << "bytes" << std::setw(10) << "66/67"
		  << "\n";
	// Prints in the fixed order of the part list. A listed part that got no bytes is created empty
	// by the lookup, so it still has a row and is caught by the check further down.
	for (const std::string &part : comsize::pitdemo_parts()) {
		const comsize::PartSize &s = b.parts[part];
		row(part, s, 2);
		if (detail)
			for (const auto &[what, size] : b.detail[part])
				row(what, size, 6);
		total.bytes += s.bytes;
		total.prefixes += s.prefixes;
	}
	// Parts that hold bytes but are not in the list are printed too. Left out, their bytes would
	// be missing from the total and the comparison with the image would fail.
	for (const auto &[part, s] : b.parts)
		if (std::find(comsize::pitdemo_parts().begin(), comsize::pitdemo_parts().end(),
			      part) == comsize::pitdemo_parts().end()) {
			row(part, s, 2);
			total.bytes += s.bytes;
			total.prefixes += s.prefixes;
		}
	// The goal only changes this label; unlike --max it has no effect on the exit status.
	row(goal ? "total (goal: at most " + std::to_string(goal) + ")" : "total", total, 2);

	// Runs after the table is printed, so the rows are there to show what went wrong. Only "other"
	// may be empty, as it is when the rules claim everything.
	for (const std::string &part : comsize::pitdemo_parts())
		if (part != "other" && b.parts[part].bytes == 0) {
			std::cerr << "comsize: no code or data comes out as " << part
				  << " (is --root the source folder?)\n";
			return 2;
		}
	// Independent of the rules: it fails if the breakdown counted a byte twice or missed one.
	if (total.bytes != b.image) {
		std::cerr << "comsize: the parts add up to " << total.bytes
			  << " bytes, the image is " << b.image << "\n";
		return 2;
	}
	if (!com.empty()) {
		// With an error_code file_size does not throw, so a file that cannot be measured ends in
		// status 2 like a wrong size.
		std::error_code ec;
		auto size = std::filesystem::file_size(com, ec);
		if (ec || size != total.bytes) {
			std::cerr << "comsize: " << com << " is " << size << " bytes, the table "
				  << total.bytes << "\n";
			return 2;
		}
	}
	// Comes last, so status 1 is given only for a table that passed the checks above. A total
	// equal to max passes, and the subtraction cannot wrap because total is the larger.
	if (max && total.bytes > max) {
		std::cerr << "comsize: " << total.bytes - max << " bytes over " << max << "\n";
		return 1;
	}
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	// Catches what is thrown outside run's own try block, such as while options are parsed or the
	// table is printed, so that it also ends in status 2.
	try {
		return run(argc, argv);
	} catch (const std::exception &e) {
		std::cerr << "comsize: " << e.what() << "\n";
		return 2;
	}
}
