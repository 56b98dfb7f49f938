#include "com_edit.h"

#include <algorithm>
#include <capstone/capstone.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

namespace com_edit {

namespace {

const uint32_t origin = 0x100; /* a .COM's first byte, in its segment */

bool slurp(const std::string &path, std::string &bytes)
{
	std::ifstream in(path, std::ios::binary);
	bytes.assign(std::istreambuf_iterator<char>(in), {});
	return (bool)in || in.eof();
}

template <class T> T field(const std::string &b, size_t at)
{
	T v{};
	if (at + sizeof v <= b.size())
		std::memcpy(&v, b.data() + at, sizeof v);
	return v;
}

/* A section's address and size in a 32-bit ELF, by its name. */
bool elf_section(const std::string &elf, const char *name, uint32_t &addr, uint32_t &size)
{
	if (elf.compare(0, 4,
			"\x7f"
			"ELF") != 0 ||
	    elf.size() < 52 || elf[4] != 1)
		return false;
	const uint32_t shoff = field<uint32_t>(elf, 32);
	const uint16_t shentsize = field<uint16_t>(elf, 46), shnum = field<uint16_t>(elf, 48),
		       shstrndx = field<uint16_t>(elf, 50);
	const uint32_t strings = field<uint32_t>(elf, shoff + (size_t)shstrndx * shentsize + 16);
	for (uint16_t i = 0; i < shnum; i++) {
		const size_t sh = shoff + (size_t)i * shentsize;
		const size_t at = strings + field<uint32_t>(elf, sh);
		if (at < elf.size() &&
		    elf.compare(at, std::strlen(name) + 1, std::string(name) + '\0') == 0) {
			addr = field<uint32_t>(elf, sh + 12);
			size = field<uint32_t>(elf, sh + 20);
			return true;
		}
	}
	return false;
}

/* One instruction of the program's code; places are file offsets. */
struct Insn {
	size_t at;
	size_t size;
	unsigned id;
	bool relative = false; /* a branch or call by displacement */
	size_t target = 0;     /* where it goes, if relative */
	bool has_imm = false;
	int64_t imm = 0;
	size_t imm_at = 0, imm_size = 0; /* the immediate's bytes */
};

std::vector<Insn> decode(const Program &p)
{
	std::vector<Insn> out;
	csh h;
	if (cs_open(CS_ARCH_X86, CS_MODE_16, &h) != CS_ERR_OK)
		return out;
	cs_option(h, CS_OPT_DETAIL, CS_OPT_ON);
	cs_insn *insn = cs_malloc(h);
	const uint8_t *code = (const uint8_t *)p.bytes.data() + p.code_begin;
	size_t left = p.code_end - p.code_begin;
	uint64_t address = origin + p.code_begin;
	while (left > 0 && cs_disasm_iter(h, &code, &left, &address, insn)) {
		Insn i;
		i.at = insn->address - origin;
		i.size = insn->size;
		i.id = insn->id;
		const cs_detail *d = insn->detail;
		for (uint8_t g = 0; g < d->groups_count; g++)
			i.relative |= d->groups[g] == CS_GRP_BRANCH_RELATIVE;
		const cs_x86 &x = d->x86;
		for (uint8_t k = 0; k < x.op_count; k++)
			if (x.operands[k].type == X86_OP_IMM) {
				i.has_imm = true;
				i.imm = x.operands[k].imm;
				i.imm_size = x.operands[k].size;
			}
		if (i.relative)
			i.target = (size_t)((uint64_t)i.imm & 0xffff) - origin;
		if (i.has_imm && !i.relative && x.encoding.imm_offset)
			i.imm_at = i.at + x.encoding.imm_offset, i.imm_size = x.encoding.imm_size;
		out.push_back(i);
	}
	cs_free(insn, 1);
	cs_close(&h);
	return out;
}

/* The rules' view of a program: its code decoded, and where a rule may
 * put code of its own (past the program's data and what it allocates). */
struct Code {
	Program &p;
	std::vector<Insn> insns;
	size_t free_at; /* file offset for the next piece of inserted code */

	Code(Program &program, size_t data_end)
	    : p(program), insns(decode(program)),
	      free_at((std::max(program.bytes.size(), data_end) + 0x80f) & ~15)
	{
	}

	bool byte_at(size_t at, uint8_t b) const
	{
		return at < p.bytes.size() && (uint8_t)p.bytes[at] == b;
	}
	/* indices of instructions whose bytes start with `pattern` */
	std::vector<size_t> find(const std::string &pattern) const
	{
		std::vector<size_t> v;
		for (size_t i = 0; i < insns.size(); i++)
			if (p.bytes.compare(insns[i].at, pattern.size(), pattern) == 0)
				v.push_back(i);
		return v;
	}
	bool is_target(size_t at) const
	{
		return std::any_of(insns.begin(), insns.end(),
				   [at](const Insn &i) { return i.relative && i.target == at; });
	}
	/* How many instructions from i on move to make room for a jump (3
	 * bytes): none a relative branch, nothing jumping into their middle. */
	size_t room_at(size_t i) const
	{
		size_t n = 0, bytes = 0;
		for (; i + n < insns.size() && bytes < 3; n++) {
			const Insn &x = insns[i + n];
			if (x.relative || (n > 0 && is_target(x.at)))
				return 0;
			bytes += x.size;
		}
		return bytes >= 3 ? n : 0;
	}
	void put(size_t at, const std::string &b)
	{
		if (p.bytes.size() < at + b.size())
			p.bytes.resize(at + b.size(), '\0');
		p.bytes.replace(at, b.size(), b);
	}
	static std::string jump(size_t from, size_t to) /* E9 rel16, at file offset from */
	{
		const uint16_t rel = (uint16_t)(to - (from + 3));
		return std::string{'\xe9', (char)(rel & 0xff), (char)(rel >> 8)};
	}
	/* `code` run just before instruction i: the instructions there move
	 * into a piece of code of its own, after `code`, which jumps back. */
	bool insert(size_t i, const std::string &code)
	{
		const size_t n = room_at(i);
		if (!n)
			return false;
		const size_t at = insns[i].at, end = insns[i + n - 1].at + insns[i + n - 1].size;
		std::string piece = code + p.bytes.substr(at, end - at);
		piece += jump(free_at + piece.size(), end);
		std::string site = jump(at, free_at) + std::string(end - at - 3, '\x90');
		put(free_at, piece);
		put(at, site);
		for (size_t k = i; k < i + n; k++) /* moved: no room there any more */
			insns[k].relative = true, insns[k].target = SIZE_MAX;
		free_at = (free_at + piece.size() + 15) & ~(size_t)15;
		return true;
	}
	/* insert before the first instruction from i on (step +1 or -1) that has room */
	bool insert_near(size_t i, int step, const std::string &code)
	{
		for (long k = (long)i; k >= 0 && k < (long)insns.size(); k += step)
			if (insert((size_t)k, code))
				return true;
		return false;
	}
	/* the place of an IRET of its own, for a vector to point at */
	size_t iret()
	{
		const size_t at = free_at;
		put(at, "\xcf");
		free_at += 16;
		return at;
	}
	/* the last two writes to port B: the speaker switched on, then off */
	bool speaker(size_t &on, size_t &off) const
	{
		std::vector<size_t> w = find("\xe6\x61");
		if (w.size() < 2)
			return false;
		on = w[w.size() - 2];
		off = w.back();
		return true;
	}
};

std::string hex(unsigned v)
{
	char b[16];
	std::snprintf(b, sizeof b, "%02Xh", v);
	return b;
}

std::string word(unsigned v)
{
	return std::string{(char)(v & 0xff), (char)(v >> 8 & 0xff)};
}

template <class T> T pick(std::mt19937 &rng, const std::vector<T> &v)
{
	return v[rng() % v.size()];
}

unsigned pick(std::mt19937 &rng, std::initializer_list<unsigned> v)
{
	return *(v.begin() + rng() % v.size());
}

/* any instruction from the start-up to the exit, by the seed */
size_t anywhere(const Code &c, std::mt19937 &rng)
{
	return rng() % c.insns.size();
}

bool control_word(Code &c, unsigned variant, std::mt19937 &rng, std::string &did)
{
	const std::vector<unsigned> words = {0x34, 0x36, 0x30, 0x74, 0x76, 0x54, 0x14};
	switch (variant % 3) {
	case 0: { /* a control word of the program's own to another counter */
		std::vector<size_t> at;
		for (size_t i : c.find("\xb0"))
			if (c.byte_at(c.insns[i].at + 2, 0xe6) &&
			    c.byte_at(c.insns[i].at + 3, 0x43))
				at.push_back(i);
		if (at.empty())
			return false;
		const size_t i = pick(rng, at);
		const unsigned w = pick(rng, words);
		did = "the control word at " + hex((unsigned)c.insns[i].at + origin) + " made " +
		      hex(w);
		c.p.bytes[c.insns[i].at + 1] = (char)w;
		return true;
	}
	case 1: { /* counter 0 given a mode and count by the program */
		const unsigned w = pick(rng, {0x34u, 0x36u}),
			       n = pick(rng, {1193u, 2u, 1000u, 23864u, 60000u, 0u});
		std::string code = "\x50\xb0" + std::string(1, (char)w) + "\xe6\x43\xb0" +
				   std::string(1, (char)(n & 0xff)) + "\xe6\x40\xb0" +
				   std::string(1, (char)(n >> 8)) + "\xe6\x40\x58";
		const size_t i = anywhere(c, rng);
		did = "counter 0 set to " + hex(w) + ", count " + std::to_string(n) + " near " +
		      hex((unsigned)c.insns[i].at + origin);
		return c.insert_near(i, 1, code);
	}
	default: { /* counter 1 reprogrammed, as the BIOS's refresh */
		const size_t i = anywhere(c, rng);
		did = "counter 1 set to mode 2, count 18, near " +
		      hex((unsigned)c.insns[i].at + origin);
		return c.insert_near(i, 1, "\x50\xb0\x54\xe6\x43\xb0\x12\xe6\x41\x58");
	}
	}
}

bool pending_latch(Code &c, unsigned variant, std::mt19937 &rng, std::string &did)
{
	switch (variant % 4) {
	case 0: { /* a read-back that latches the count too, never read */
		std::vector<size_t> at;
		for (size_t i : c.find("\xb0"))
			if (((uint8_t)c.p.bytes[c.insns[i].at + 1] & 0xf0) == 0xe0 &&
			    c.byte_at(c.insns[i].at + 2, 0xe6) &&
			    c.byte_at(c.insns[i].at + 3, 0x43))
				at.push_back(i);
		if (at.empty())
			return false;
		const size_t i = pick(rng, at);
		c.p.bytes[c.insns[i].at + 1] &= ~0x20;
		did = "the read-back at " + hex((unsigned)c.insns[i].at + origin) +
		      " latches the count as well";
		return true;
	}
	case 1: { /* a latch of counter 0's count, never read */
		const size_t i = anywhere(c, rng);
		did = "counter 0 latched near " + hex((unsigned)c.insns[i].at + origin);
		return c.insert_near(i, 1, std::string("\x50\x30\xc0\xe6\x43\x58", 6));
	}
	case 2: { /* counter 0's status latched, never read */
		const size_t i = anywhere(c, rng);
		did = "counter 0's status latched near " + hex((unsigned)c.insns[i].at + origin);
		return c.insert_near(i, 1, "\x50\xb0\xe2\xe6\x43\x58");
	}
	default: { /* one byte of a latched count never read */
		std::vector<size_t> at = c.find("\xe4\x40");
		if (at.empty())
			return false;
		const size_t i = pick(rng, at);
		c.put(c.insns[i].at, "\x90\x90");
		did = "the read of port 40h at " + hex((unsigned)c.insns[i].at + origin) +
		      " left out";
		return true;
	}
	}
}

bool cli_sti(Code &c, unsigned variant, std::mt19937 &rng, std::string &did)
{
	size_t on = 0, off = 0;
	switch (variant % 4) {
	case 0:
	case 1: {
		const bool cli = rng() % 2;
		const size_t i = anywhere(c, rng);
		did = std::string(cli ? "CLI" : "STI") + " near " +
		      hex((unsigned)c.insns[i].at + origin);
		return c.insert_near(i, 1, cli ? "\xfa" : "\xfb");
	}
	case 2: /* interrupts off for the whole wait */
		did = "CLI after the switch-on, STI before the switch-off";
		return c.speaker(on, off) && c.insert_near(on + 1, 1, "\xfa") &&
		       c.insert_near(off, -1, "\xfb");
	default: { /* CLI somewhere, STI later */
		size_t a = anywhere(c, rng), b = anywhere(c, rng);
		if (a > b)
			std::swap(a, b);
		did = "CLI near " + hex((unsigned)c.insns[a].at + origin) + ", STI near " +
		      hex((unsigned)c.insns[b].at + origin);
		return c.insert_near(b, 1, "\xfb") && c.insert_near(a, 1, "\xfa");
	}
	}
}

bool vector_hook(Code &c, unsigned variant, std::mt19937 &rng, std::string &did)
{
	const unsigned v = pick(rng, {0x08u, 0x1cu, 0x09u, 0x00u, 0x28u, 0x2fu, 0x24u});
	if (variant % 2) { /* the program's own get and set of a vector, of another one */
		bool any = false;
		for (size_t i = 0; i < c.insns.size(); i++) {
			const Insn &x = c.insns[i];
			/* AX=3523h or 2523h, in a 16- or 32-bit immediate */
			if (x.has_imm && x.imm_at && x.imm_size >= 2 &&
			    (x.imm == 0x3523 || x.imm == 0x2523)) {
				c.p.bytes[x.imm_at] = (char)v;
				any = true;
			}
		}
		did = "the vector the program takes over made " + hex(v);
		return any;
	}
	/* a vector pointed at an IRET of the program's, never put back */
	const size_t handler = c.iret() + origin, i = anywhere(c, rng);
	did = "vector " + hex(v) + " pointed at the program near " +
	      hex((unsigned)c.insns[i].at + origin);
	return c.insert_near(i, 1,
			     "\x50\x52\xb8" + std::string(1, (char)v) + "\x25\xba" +
				 word((unsigned)handler) + "\xcd\x21\x5a\x58");
}

bool exit_kind(Code &c, unsigned variant, std::mt19937 &rng, std::string &did)
{
	std::vector<size_t> at = c.find("\xb4\x4c");
	if (at.empty() || at.back() + 1 >= c.insns.size())
		return false;
	const size_t i = at.back(), where = c.insns[i].at;
	struct Way {
		const char *what;
		std::string bytes; /* in place of MOV AH,4Ch; INT 21h */
	};
	const std::vector<Way> ways = {
	    {"INT 20h", "\xcd\x20\x90\x90"},
	    {"RET", "\xc3\x90\x90\x90"},
	    {"INT 21h AH=00h", std::string("\xb4\x00\xcd\x21", 4)},
	    {"INT 21h AH=31h, resident", "\xb4\x31\xcd\x21"},
	    {"INT 27h, resident", "\xcd\x27\x90\x90"},
	    {"a loop without end", "\xeb\xfe\x90\x90"},
	    {"CLI, HLT", "\xfa\xf4\x90\x90"},
	    {"no exit: on into the next code", "\x90\x90\x90\x90"},
	    {"INT 21h AH=4Ch with status 7", ""},
	    {"INT 20h early", ""},
	};
	const size_t k = variant % ways.size();
	did = ways[k].what;
	if (!ways[k].bytes.empty()) {
		c.put(where, ways[k].bytes);
		return true;
	}
	if (k == ways.size() - 2)
		return c.insert(i, "\xb0\x07");
	return c.insert_near(anywhere(c, rng), 1, "\xcd\x20");
}

/* The wait's loop: the last backward branch before the switch-off; its
 * head and the place after the branch. */
bool wait_loop(const Code &c, size_t &head, size_t &after)
{
	size_t on = 0, off = 0;
	if (!c.speaker(on, off))
		return false;
	size_t back = off;
	while (back > on && !(c.insns[back].relative && c.insns[back].target < c.insns[back].at))
		back--;
	if (back == on)
		return false;
	head = c.insns[back].target;
	after = c.insns[back].at + c.insns[back].size;
	return true;
}

/* The wait's loop and the code it calls, up to each callee's first RET. */
std::vector<size_t> wait_code(const Code &c)
{
	std::vector<size_t> v;
	size_t head = 0, after = 0;
	if (!wait_loop(c, head, after))
		return v;
	std::vector<size_t> callees;
	for (size_t i = 0; i < c.insns.size() && c.insns[i].at < after; i++)
		if (c.insns[i].at >= head) {
			v.push_back(i);
			if (c.insns[i].id == X86_INS_CALL && c.insns[i].relative)
				callees.push_back(c.insns[i].target);
		}
	for (size_t to : callees)
		for (size_t i = 0; i < c.insns.size(); i++)
			if (c.insns[i].at >= to) {
				for (; i < c.insns.size() && c.insns[i].id != X86_INS_RET; i++)
					v.push_back(i);
				break;
			}
	return v;
}

bool wait_constant(Code &c, unsigned place, std::mt19937 &rng, std::string &did)
{
	std::vector<size_t> at;
	for (size_t i : wait_code(c)) {
		const Insn &x = c.insns[i];
		if (x.has_imm && x.imm_at && !x.relative && x.imm != 0 &&
		    (x.id == X86_INS_CMP || x.id == X86_INS_MOV))
			at.push_back(i);
	}
	if (at.empty())
		return false;
	const Insn &x = c.insns[at[place % at.size()]];
	const int64_t v = x.imm;
	const std::vector<int64_t> to = {v + 1, v - 1, v * 2, v / 2, 0, -v, v + 1193};
	const int64_t n = pick(rng, to);
	did = "the constant " + std::to_string(v) + " at " + hex((unsigned)x.at + origin) +
	      " made " + std::to_string(n);
	for (size_t k = 0; k < x.imm_size; k++)
		c.p.bytes[x.imm_at + k] = (char)((uint64_t)n >> (8 * k));
	return true;
}

} // namespace

bool load(const std::string &com, const std::string &elf, Program &p, std::string &error)
{
	std::string e;
	uint32_t addr = 0, size = 0, bss = 0, bss_size = 0;
	if (!slurp(com, p.bytes) || p.bytes.empty()) {
		error = "cannot read " + com;
		return false;
	}
	if (!slurp(elf, e) || !elf_section(e, ".text", addr, size) || addr < origin ||
	    addr + size - origin > p.bytes.size()) {
		error = "no code section in " + elf;
		return false;
	}
	p.code_begin = addr - origin;
	p.code_end = addr + size - origin;
	p.data_end = p.bytes.size();
	if (elf_section(e, ".bss", bss, bss_size))
		p.data_end = std::max(p.data_end, (size_t)(bss + bss_size - origin));
	return true;
}

bool wait_by_bios(Program &p, std::string &error)
{
	Code c(p, p.data_end);
	size_t head = 0, after = 0;
	if (!wait_loop(c, head, after)) {
		error = "the program has no wait loop before its switch-off";
		return false;
	}
	/* MOV AH,86h; MOV CX,003Dh; MOV DX,0900h; INT 15h; JMP after */
	const std::string call = std::string("\xb4\x86\xb9\x3d\x00\xba\x00\x09\xcd\x15", 10);
	c.put(c.free_at, call + Code::jump(c.free_at + call.size(), after));
	c.put(head, Code::jump(head, c.free_at));
	return true;
}

bool end_by(Program &p, Exit how, std::string &error)
{
	const std::string exit = "\xb4\x4c\xcd\x21"; /* MOV AH,4Ch; INT 21h */
	const size_t at = p.bytes.find(exit, p.code_begin);
	if (at == std::string::npos || at >= p.code_end ||
	    p.bytes.find(exit, at + 1) < p.code_end) {
		error = "the program has no one INT 21h AH=4Ch in its code";
		return false;
	}
	if (how == Exit::int27 || how == Exit::int21_31) {
		/* a piece of its own sets DX: the site has room for a jump alone */
		Code c(p, p.data_end);
		const size_t keep = c.free_at + 0x100 + 16; /* the piece too */
		const std::string code =
		    how == Exit::int27
			? "\xba" + word((unsigned)keep) + "\xcd\x27"
			: "\xba" + word((unsigned)(keep + 15) / 16) + "\xb4\x31\xcd\x21";
		c.put(c.free_at, code);
		p.bytes.replace(at, 4, Code::jump(at, c.free_at) + "\x90");
		return true;
	}
	const char *with[] = {"\xb4\x00\xcd\x21", "\xcd\x20\x90\x90", "\xc3\x90\x90\x90"};
	p.bytes.replace(at, 4, std::string(with[(int)how], 4));
	return true;
}

namespace {

struct RuleRow { // NOLINT(clang-analyzer-optin.performance.Padding): read in this order
	Rule rule;
	const char *name;
	bool (*apply)(Code &, unsigned, std::mt19937 &, std::string &);
	unsigned variants; /* seeds 0 to variants - 1 make each kind once */
};

const RuleRow rule_rows[] = {
    {Rule::control_word, "ControlWord", control_word, 3},
    {Rule::pending_latch, "PendingLatch", pending_latch, 4},
    {Rule::cli_sti, "CliSti", cli_sti, 4},
    {Rule::vector_hook, "VectorHook", vector_hook, 2},
    {Rule::exit_kind, "ExitKind", exit_kind, 10},
    {Rule::wait_constant, "WaitConstant", wait_constant, 1},
};

const RuleRow &row(Rule r)
{
	return rule_rows[(int)r];
}

} // namespace

const std::vector<Rule> &all_rules()
{
	static const std::vector<Rule> rules = [] {
		std::vector<Rule> v;
		for (const RuleRow &r : rule_rows)
			v.push_back(r.rule);
		return v;
	}();
	return rules;
}

const char *name(Rule r)
{
	return row(r).name;
}

unsigned variants(Rule r)
{
	return row(r).variants;
}

bool apply(Program &p, Rule r, unsigned seed, std::string &did, std::string &error)
{
	Code c(p, p.data_end);
	std::mt19937 rng(seed * 7919u + (unsigned)r);
	if (c.insns.empty() || !row(r).apply(c, seed, rng, did)) {
		error = std::string(name(r)) + " found no place in the program (" + did + ")";
		return false;
	}
	return true;
}

} // namespace com_edit
