/*
 * A linked program as objdump shows it (`objdump -h -dl --inlines -w -z
 * --insn-width=16`): its sections, and each instruction with its bytes,
 * the symbol it lies in and the source lines it came from.
 */
#ifndef COMSIZE_LISTING_H
#define COMSIZE_LISTING_H

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace comsize {

struct Section {
	std::string name;
	std::uint32_t size = 0, vma = 0, lma = 0;
	bool load = false; /* has bytes in the image */
	bool code = false;
};

/* A source line, and the function it belongs to (mangled, as objdump gives it). */
struct Location {
	std::string file; /* as written in the debug information, may be "<artificial>" */
	unsigned line = 0;
	std::string function;
};

struct Instruction {
	std::uint32_t address = 0;
	std::vector<std::uint8_t> bytes;
	std::string symbol; /* the symbol it lies in */
	/* innermost first: the line itself, then each call site it was inlined at */
	std::vector<Location> where;
};

struct Listing {
	std::vector<Section> sections;
	std::vector<Instruction> code;
};

/* Reads objdump's output; throws std::runtime_error on a line it cannot read. */
Listing parse_listing(std::istream &in);

/* Whether any instruction has a source line: none when built without -g. */
bool has_lines(const Listing &listing);

/* The operand- and address-size prefixes (0x66, 0x67) among an instruction's
 * leading prefix bytes. */
unsigned size_prefixes(const std::vector<std::uint8_t> &bytes);

} // namespace comsize

#endif
