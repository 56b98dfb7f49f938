/* Reading objdump's section table and its disassembly with line numbers. */
#include "listing.h"

#include <cctype>
#include <stdexcept>

namespace comsize {

namespace {

/* The lines of objdump's listing, each matched whole (as a regular
 * expression's match would take it: in the comments, \s a space, tab or
 * the like, \d a digit, x a lower-case hex digit, . any character but a
 * line end). Hand-written: std::regex cost the build 2.5 s a compile. */

bool space(char c)
{
	return std::isspace((unsigned char)c) != 0;
}

bool digit(char c)
{
	return c >= '0' && c <= '9';
}

bool xdigit(char c)
{
	return digit(c) || (c >= 'a' && c <= 'f');
}

/* What "." takes: anything but a line end. */
bool dots(const std::string &s, std::size_t from, std::size_t to)
{
	for (std::size_t i = from; i < to; i++)
		if (s[i] == '\r' || s[i] == '\n')
			return false;
	return true;
}

/* The end of a run of characters that `is` takes, from i. */
template <typename Is> std::size_t run(const std::string &s, std::size_t i, Is is)
{
	while (i < s.size() && is(s[i]))
		i++;
	return i;
}

bool starts(const std::string &s, std::size_t i, const char *with)
{
	return s.compare(i, std::char_traits<char>::length(with), with) == 0;
}

/* "Disassembly of section NAME:", NAME no spaces. */
bool disassembly_head(const std::string &line)
{
	const char *head = "Disassembly of section ";
	const std::size_t from = std::char_traits<char>::length(head);
	if (!starts(line, 0, head) || line.size() < from + 2 || line.back() != ':')
		return false;
	return run(line, from, [](char c) { return !space(c); }) >= line.size() - 1;
}

/* \s*\d+\s+NAME\s+SIZE\s+VMA\s+LMA\s+x+\s+2**\d+\s*FLAGS, the hex numbers x+,
 * NAME no spaces, FLAGS any (maybe none: on the next line). */
bool section_line(const std::string &line, std::string field[5])
{
	std::size_t i = run(line, 0, space), j = run(line, i, digit);
	if (j == i)
		return false;
	for (int f = 0; f < 5; f++) { /* NAME SIZE VMA LMA, then the unkept FILE OFF */
		i = run(line, j, space);
		if (i == j)
			return false;
		j = f == 0 ? run(line, i, [](char c) { return !space(c); }) : run(line, i, xdigit);
		if (j == i)
			return false;
		if (f < 4)
			field[f] = line.substr(i, j - i);
	}
	i = run(line, j, space);
	if (i == j || !starts(line, i, "2**"))
		return false;
	j = run(line, i + 3, digit);
	if (j == i + 3)
		return false;
	i = run(line, j, space);
	if (!dots(line, i, line.size()))
		return false;
	field[4] = line.substr(i);
	return true;
}

/* x+ <NAME>: */
bool symbol_head(const std::string &line, std::string &name)
{
	const std::size_t i = run(line, 0, xdigit);
	if (i == 0 || !starts(line, i, " <") || line.size() < i + 5 ||
	    line.compare(line.size() - 2, 2, ">:") != 0 || !dots(line, i + 2, line.size() - 2))
		return false;
	name = line.substr(i + 2, line.size() - 2 - (i + 2));
	return true;
}

/* " *x+:\tBYTES *" then nothing or "\t" and the instruction; BYTES "xx",
 * each more " xx". */
bool instruction(const std::string &line, std::string &address, std::string &bytes)
{
	std::size_t i = run(line, 0, [](char c) { return c == ' '; }), j = run(line, i, xdigit);
	if (j == i || !starts(line, j, ":\t"))
		return false;
	address = line.substr(i, j - i);
	i = j + 2;
	if (i + 2 > line.size() || !xdigit(line[i]) || !xdigit(line[i + 1]))
		return false;
	j = i + 2;
	while (j + 3 <= line.size() && line[j] == ' ' && xdigit(line[j + 1]) && xdigit(line[j + 2]))
		j += 3;
	bytes = line.substr(i, j - i);
	j = run(line, j, [](char c) { return c == ' '; });
	return j == line.size() || (line[j] == '\t' && dots(line, j, line.size()));
}

/* NAME(): NAME no spaces, not starting with / or <. */
bool function_head(const std::string &line, std::string &name)
{
	if (line.size() < 4 || line.compare(line.size() - 3, 3, "():") != 0 || line[0] == '/' ||
	    line[0] == '<' || run(line, 0, [](char c) { return !space(c); }) < line.size())
		return false;
	name = line.substr(0, line.size() - 3);
	return true;
}

/* ":\d+" at i, then " (discriminator \d+)" if `discriminator`; the end of it,
 * or npos. */
std::size_t line_number(const std::string &line, std::size_t i, bool discriminator)
{
	std::size_t j = run(line, i + 1, digit);
	if (j == i + 1)
		return std::string::npos;
	if (!discriminator)
		return j;
	const char *head = " (discriminator ";
	std::size_t k = j + std::char_traits<char>::length(head), l = run(line, k, digit);
	if (!starts(line, j, head) || l == k || !starts(line, l, ")"))
		return std::string::npos;
	return l + 1;
}

/* FILE:\d+ and " (discriminator \d+)" or not, FILE the longest that fits; at
 * `from`, with what follows at *end (npos: up to the line's end). */
bool file_and_line(const std::string &line, std::size_t from, std::string &file, unsigned &number,
		   std::size_t *end)
{
	for (std::size_t colon = line.rfind(':'); colon != std::string::npos && colon > from;
	     colon = line.rfind(':', colon - 1)) {
		if (!dots(line, from, colon))
			continue;
		for (bool discriminator : {true, false}) {
			std::size_t after = line_number(line, colon, discriminator);
			if (after == std::string::npos)
				continue;
			/* with `end`: " (...)" to the line's end after it; else nothing */
			const bool fits =
			    end ? starts(line, after, " (") && line.size() >= after + 3 &&
				      line.back() == ')' && dots(line, after + 2, line.size() - 1)
				: after == line.size();
			if (fits) {
				if (end)
					*end = after;
				file = line.substr(from, colon - from);
				number = (unsigned)std::stoul(line.substr(colon + 1));
				return true;
			}
		}
	}
	return false;
}

/* inlined by FILE:\d+ (FUNCTION), a discriminator maybe after the line. */
bool inlined_by(const std::string &line, Location &at)
{
	const char *head = "inlined by ";
	std::size_t end = 0;
	if (!starts(line, 0, head) ||
	    !file_and_line(line, std::char_traits<char>::length(head), at.file, at.line, &end))
		return false;
	at.function = line.substr(end + 2, line.size() - 1 - (end + 2));
	return true;
}

/* FILE:\d+, a discriminator maybe after it. */
bool source_line(const std::string &line, std::string &file, unsigned &number)
{
	return file_and_line(line, 0, file, number, nullptr);
}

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
	std::string field[5], address, bytes;
	Location at;

	while (std::getline(in, line)) {
		number++;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		if (flags_next) { /* a narrow table puts the flags on a line of their own */
			set_flags(out.sections.back(), line);
			flags_next = false;
		} else if (disassembly_head(line)) {
			in_code = true;
			symbol.clear();
			inner = Location();
		} else if (!in_code && section_line(line, field)) {
			Section s;

			s.name = field[0];
			s.size = hex(field[1]);
			s.vma = hex(field[2]);
			s.lma = hex(field[3]);
			out.sections.push_back(s);
			if (!field[4].empty())
				set_flags(out.sections.back(), field[4]);
			else
				flags_next = true;
		} else if (!in_code || line.empty()) {
			continue; /* file format, table heads, blank lines */
		} else if (symbol_head(line, symbol)) {
			inner = Location();
			outer.clear();
		} else if (instruction(line, address, bytes)) {
			Instruction insn;

			insn.address = hex(address);
			insn.bytes = byte_list(bytes);
			insn.symbol = symbol;
			if (!inner.file.empty())
				insn.where.push_back(inner);
			insn.where.insert(insn.where.end(), outer.begin(), outer.end());
			out.code.push_back(insn);
			outer.clear();
		} else if (inlined_by(line, at)) {
			outer.push_back(at);
		} else if (!function_head(line, inner.function) && /* no spaces: never inlined_by */
			   !source_line(line, inner.file, inner.line)) {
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
