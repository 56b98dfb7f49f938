/*
 * Wraps one Unicorn instance. Register, memory and hook calls pass their result through check,
 * which throws on an error. run hands its error back as text instead, so that its caller can first
 * see whether a hook stopped the CPU for a reason of its own.
 */
#include "engine.h"

#include <unicorn/x86.h>

#include "../pit8254.h"

namespace sim {

namespace {

constexpr uint32_t kCarry = 0x0001;
constexpr uint32_t kInterrupt = 0x0200;

} // namespace

void check(uc_err err, const char *what)
{
	if (err != UC_ERR_OK)
		throw ModelError(std::string("the CPU: ") + what + ": " + uc_strerror(err));
}

Engine::Engine()
{
	check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "open");
	try {
		check(uc_mem_map(uc_, 0, kMemoryBytes, UC_PROT_ALL), "map 1 MiB");
	} catch (...) {
		// A destructor does not run when its constructor throws, so the handle is closed here.
		uc_close(uc_);
		throw;
	}
}

Engine::~Engine()
{
	uc_close(uc_);
}

uint32_t Engine::reg(int id) const
{
	// Unicorn fills only the low bytes for a 16-bit register, so the rest must start at zero.
	uint32_t v = 0;
	check(uc_reg_read(uc_, id, &v), "read a register");
	return v;
}

void Engine::set_reg(int id, uint32_t value)
{
	check(uc_reg_write(uc_, id, &value), "write a register");
}

std::vector<uint8_t> Engine::read(uint32_t linear, size_t n) const
{
	std::vector<uint8_t> bytes(n);
	if (n)
		check(uc_mem_read(uc_, linear, bytes.data(), n), "read memory");
	return bytes;
}

void Engine::write(uint32_t linear, const std::vector<uint8_t> &bytes)
{
	if (!bytes.empty())
		check(uc_mem_write(uc_, linear, bytes.data(), bytes.size()), "write memory");
}

uint16_t Engine::read_word(uint32_t linear) const
{
	const std::vector<uint8_t> b = read(linear, 2);
	return (uint16_t)(b[0] | b[1] << 8);
}

void Engine::write_word(uint32_t linear, uint16_t value)
{
	write(linear, {(uint8_t)value, (uint8_t)(value >> 8)});
}

void Engine::write_dword(uint32_t linear, uint32_t value)
{
	write_word(linear, (uint16_t)value);
	write_word(linear + 2, (uint16_t)(value >> 16));
}

void Engine::set_carry(bool set)
{
	const uint32_t flags = reg(UC_X86_REG_EFLAGS);
	set_reg(UC_X86_REG_EFLAGS, set ? flags | kCarry : flags & ~kCarry);
}

bool Engine::interrupts_enabled() const
{
	return reg(UC_X86_REG_EFLAGS) & kInterrupt;
}

// With the default range, begin 1 above end 0, Unicorn calls the hook at every address. The extra
// argument is passed only for instruction hooks.
void Engine::hook(int type, void *callback, void *user, uint64_t begin, uint64_t end, int insn)
{
	uc_hook h;
	if (insn >= 0)
		check(uc_hook_add(uc_, &h, type, callback, user, begin, end, insn), "add a hook");
	else
		check(uc_hook_add(uc_, &h, type, callback, user, begin, end), "add a hook");
}

std::string Engine::run()
{
	// Unicorn wants a linear address: 1000:0100 starts at 0x10100. CS:IP is read afresh on each
	// run, so execution resumes wherever the registers now point.
	const uint32_t start = reg(UC_X86_REG_CS) * 16 + reg(UC_X86_REG_IP);
	const uc_err err = uc_emu_start(uc_, start, 0, 0, 0);
	return err == UC_ERR_OK ? "" : uc_strerror(err);
}

void Engine::stop()
{
	uc_emu_stop(uc_);
}

} // namespace sim
