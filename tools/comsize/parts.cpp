/* Charging every byte of the image to a part. */
#include "parts.h"

#include <cxxabi.h>
#include <filesystem>
#include <memory>

namespace comsize {

const std::vector<Rule> &pitdemo_rules()
{
	static const std::vector<Rule> rules = {
	    {"dos/crt0.S", "_start", "entry"},
	    {"dos/crt0.S", "", "Ctrl-C guard"},
	    {"runtime/start.cpp", "rt::on_break", "Ctrl-C guard"},
	    {"runtime/start.cpp", "rt::finish", "stdout"},
	    {"runtime/start.cpp", "", "entry"},
	    {"dos/int21.cpp", "dos::heap_base", "heap"},
	    {"dos/int21.cpp", "dos::heap_limit", "heap"},
	    {"dos/int21.cpp", "dos::bios_ticks", "wait"},
	    {"dos/int21.cpp", "dos::exit", "entry"},
	    {"dos/int21.cpp", "", "stdout"},
	    {"dos/intdos.S", "", "stdout"}, /* the INT 21h routine: mostly stdout's */
	    {"runtime/rt.h", "rt::printf", "printf"},
	    {"runtime/stdio.cpp", "rt::printf", "printf"},
	    {"runtime/stdio.cpp", "rt::print_strings", "printf"},
	    {"runtime/stdio.cpp", "", "stdout"},
	    {"runtime/itoa.cpp", "rt::memset", "heap"},
	    {"runtime/itoa.cpp", "", "itoa"},
	    {"runtime/heap.cpp", "", "heap"},
	    {"runtime/delay.cpp", "", "wait"},
	    {"src/", "", "program"},
	};
	return rules;
}

const std::vector<std::string> &pitdemo_parts()
{
	static const std::vector<std::string> parts = {"entry", "Ctrl-C guard", "stdout", "printf",
						       "itoa",	"heap",		"wait",	  "program",
						       "data",	"other"};
	return parts;
}

std::string function_name(const std::string &mangled)
{
	int status = 0;
	std::unique_ptr<char, void (*)(void *)> plain(
	    abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
	std::string name = status == 0 && plain ? plain.get() : mangled;

	/* "(anonymous namespace)" is part of the name, the arguments are not */
	const std::string anonymous = "(anonymous namespace)", stand_in = "{anonymous}";
	for (std::size_t at; (at = name.find(anonymous)) != std::string::npos;)
		name.replace(at, anonymous.size(), stand_in);
	std::size_t end = name.find_first_of("(<");
	if (end != std::string::npos && end > 0)
		name.resize(end);
	if (status != 0) /* "name.constprop.0" of a C function */
		name = name.substr(0, name.find('.'));
	/* a template function's name comes after its return type */
	if (std::size_t space = name.rfind(' '); space != std::string::npos)
		name.erase(0, space + 1);
	for (std::size_t at; (at = name.find(stand_in)) != std::string::npos;)
		name.replace(at, stand_in.size(), anonymous);
	return name;
}

namespace {

bool is_header(const std::string &file)
{
	return file.size() > 2 && file.compare(file.size() - 2, 2, ".h") == 0;
}

bool artificial(const std::string &file)
{
	return file.empty() || file.find('<') != std::string::npos;
}

std::string relative(const std::string &file, const std::string &root)
{
	namespace fs = std::filesystem;
	fs::path p = fs::path(file).lexically_normal();

	if (root.empty())
		return p.generic_string();
	fs::path r = p.lexically_relative(fs::path(root).lexically_normal());
	if (r.empty() || *r.begin() == "..")
		return p.generic_string();
	return r.generic_string();
}

/* The function each location lies in: the innermost line's is the
 * symbol's when nothing was inlined there, since objdump's own guess at
 * inline boundaries can be a byte or two off; an outer call site's is
 * the function objdump names for it. */
std::string function_at(const Instruction &insn, std::size_t i)
{
	if (i > 0)
		return function_name(insn.where[i].function);
	if (insn.where.size() > 1 && !insn.where[0].function.empty())
		return function_name(insn.where[0].function);
	return function_name(insn.symbol);
}

bool matches(const Rule &r, const std::string &file, const std::string &function)
{
	bool folder = !r.file.empty() && r.file.back() == '/';

	if (folder ? (file.compare(0, r.file.size(), r.file) != 0 || is_header(file))
		   : file != r.file)
		return false;
	return r.function.empty() || r.function == function;
}

const Rule *rule_for(const std::vector<Rule> &rules, const std::string &file,
		     const std::string &function)
{
	for (const Rule &r : rules)
		if (matches(r, file, function))
			return &r;
	return nullptr;
}

/* Headers no rule names are passed over: their inline helpers count for
 * the code that uses them. */
bool named(const std::vector<Rule> &rules, const std::string &file)
{
	for (const Rule &r : rules)
		if (r.file == file)
			return true;
	return false;
}

/* A function's file; objdump may name a function plainly where it was
 * inlined ("position" for "rt::(anonymous namespace)::position"), so the
 * plain name stands in when the qualified one is not known. */
const std::string *home_of(const std::map<std::string, std::string> &home,
			   const std::string &function)
{
	auto h = home.find(function);
	if (h == home.end()) {
		std::size_t colons = function.rfind("::");
		if (colons != std::string::npos)
			h = home.find(function.substr(colons + 2));
	}
	return h == home.end() ? nullptr : &h->second;
}

void add(PartSize &s, unsigned bytes, unsigned prefixes)
{
	s.bytes += bytes;
	s.prefixes += prefixes;
}

} // namespace

Breakdown break_down(const Listing &listing, const std::vector<Rule> &rules,
		     const std::string &root)
{
	Breakdown out;
	/* functions' files, for lines the compiler made up (link-time code) */
	std::map<std::string, std::string> home;

	for (const Instruction &insn : listing.code)
		for (std::size_t i = 0; i < insn.where.size(); i++)
			if (!artificial(insn.where[i].file))
				home.emplace(function_at(insn, i),
					     relative(insn.where[i].file, root));

	std::uint32_t first = UINT32_MAX, end = 0, code = 0, data = 0;
	for (const Section &s : listing.sections) {
		if (!s.load || !s.size)
			continue;
		first = std::min(first, s.lma);
		end = std::max(end, s.lma + s.size);
		if (!s.code) {
			data += s.size;
			add(out.detail["data"][s.name], s.size, 0);
		}
	}
	out.image = first < end ? end - first : 0;
	add(out.parts["data"], data, 0);

	for (const Instruction &insn : listing.code) {
		std::string part = "other", what = insn.symbol;
		unsigned n = (unsigned)insn.bytes.size(), p = size_prefixes(insn.bytes);

		for (std::size_t i = 0; i < insn.where.size(); i++) {
			std::string function = function_at(insn, i), file = insn.where[i].file;

			if (artificial(file)) {
				const std::string *h = home_of(home, function);
				if (!h)
					continue;
				file = *h;
			} else {
				file = relative(file, root);
			}
			if (is_header(file) && !named(rules, file))
				continue;
			if (const Rule *r = rule_for(rules, file, function)) {
				part = r->part;
				what = file;
				what.append(" ").append(function);
			}
			break;
		}
		if (insn.where.empty())
			if (const std::string *h = home_of(home, function_name(insn.symbol)))
				if (const Rule *r = rule_for(rules, *h, function_name(insn.symbol)))
					part = r->part;
		add(out.parts[part], n, p);
		add(out.detail[part][what], n, p);
		code += n;
	}
	/* alignment between sections, and anything the listing did not cover */
	if (out.image > code + data)
		add(out.parts["other"], out.image - code - data, 0);
	return out;
}

} // namespace comsize
