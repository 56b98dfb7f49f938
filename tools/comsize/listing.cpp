/* Reading objdump's section table and its disassembly with line numbers. */
#include "listing.h"

#include <regex>
#include <stdexcept>

namespace comsize {

namespace {

const std::regex section_line(R"(^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+)"
			      R"([0-9a-f]+\s+2\*\*\d+\s*(.*)$)");
const std::regex disassembly_head(R"(^Disassembly of section (\S+):$)");
const std::regex symbol_head(R"(^[0-9a-f]+ <(.+)>:$)");
const std::regex function_head(R"(^([^\s/<][^\s]*)\(\):$)");
const std::regex inlined_by(R"(^inlined by (.+):(\d+)(?: \(discriminator \d+\))? \((.*)\)$)");
const std::regex source_line(R"(^(.+):(\d+)(?: \(discriminator \d+\))?$)");
const std::regex instruction(R"(^ *([0-9a-f]+):\t([0-9a-f]{2}(?: [0-9a-f]{2})*) *(?:\t.*)?$)");

std::uint32_t hex(const std::string &s)
{
	return (std::uint32_t)std::stoul(s, nullptr, 16);
}

std::vector<std::uint8_t> byte_list(const std::string &s)
{
	std::vector<std::uint8_t> bytes;

	for (std::size_t i = 0; i + 1 < s.size(); i += 3)
		bytes.push_back((std::uint8_t)hex(s.substr(i, 2)));
	return bytes;
}

void set_flags(Section &s, const std::string &flags)
{
	s.load =
	    flags.find("LOAD") != std::string::npos && flags.find("CONTENTS") != std::string::npos;
	s.code = flags.find("CODE") != std::string::npos;
}

} // namespace

Listing parse_listing(std::istream &in)
{
	Listing out;
	std::string line, symbol;
	Location inner;
	std::vector<Location> outer; /* call sites printed since the last instruction */
	bool in_code = false, flags_next = false;
	unsigned number = 0;
	std::smatch m;

	while (std::getline(in, line)) {
		number++;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		if (flags_next) { /* a narrow table puts the flags on a line of their own */
			set_flags(out.sections.back(), line);
			flags_next = false;
		} else if (std::regex_match(line, m, disassembly_head)) {
			in_code = true;
			symbol.clear();
			inner = Location();
		} else if (!in_code && std::regex_match(line, m, section_line)) {
			Section s;

			s.name = m[1];
			s.size = hex(m[2]);
			s.vma = hex(m[3]);
			s.lma = hex(m[4]);
			out.sections.push_back(s);
			if (m[5].length())
				set_flags(out.sections.back(), m[5]);
			else
				flags_next = true;
		} else if (!in_code || line.empty()) {
			continue; /* file format, table heads, blank lines */
		} else if (std::regex_match(line, m, symbol_head)) {
			symbol = m[1];
			inner = Location();
			outer.clear();
		} else if (std::regex_match(line, m, instruction)) {
			Instruction insn;

			insn.address = hex(m[1]);
			insn.bytes = byte_list(m[2]);
			insn.symbol = symbol;
			if (!inner.file.empty())
				insn.where.push_back(inner);
			insn.where.insert(insn.where.end(), outer.begin(), outer.end());
			out.code.push_back(insn);
			outer.clear();
		} else if (std::regex_match(line, m, function_head)) {
			inner.function = m[1];
		} else if (std::regex_match(line, m, inlined_by)) {
			outer.push_back(Location{m[1], (unsigned)std::stoul(m[2]), m[3]});
		} else if (std::regex_match(line, m, source_line)) {
			inner.file = m[1];
			inner.line = (unsigned)std::stoul(m[2]);
		} else {
			throw std::runtime_error("objdump output line " + std::to_string(number) +
						 " not understood: " + line);
		}
	}
	return out;
}

bool has_lines(const Listing &listing)
{
	for (const Instruction &insn : listing.code)
		if (!insn.where.empty())
			return true;
	return false;
}

unsigned size_prefixes(const std::vector<std::uint8_t> &bytes)
{
	unsigned n = 0;

	for (std::uint8_t b : bytes) {
		switch (b) {
		case 0x66:
		case 0x67:
			n++;
			break;
		case 0x26: /* segment overrides, lock, repeats */
		case 0x2e:
		case 0x36:
		case 0x3e:
		case 0x64:
		case 0x65:
		case 0xf0:
		case 0xf2:
		case 0xf3:
			break;
		default:
			return n;
		}
	}
	return n;
}

} // namespace comsize
