/* Unicorn in real mode: its registers and its 1 MiB of memory, errors as exceptions. */
#ifndef SIM_CPU_ENGINE_H
#define SIM_CPU_ENGINE_H

#include <cstdint>
#include <string>
#include <vector>

#include <unicorn/unicorn.h>

namespace sim {

constexpr uint32_t kMemoryBytes = 1 << 20;

class Engine
{
public:
	Engine(); /* a 386 in real mode, 1 MiB of zeroed memory */
	~Engine();
	Engine(const Engine &) = delete;
	Engine &operator=(const Engine &) = delete;

	uc_engine *uc()
	{
		return uc_;
	}
	uint32_t reg(int id) const;
	void set_reg(int id, uint32_t value);
	std::vector<uint8_t> read(uint32_t linear, size_t n) const;
	void write(uint32_t linear, const std::vector<uint8_t> &bytes);
	uint16_t read_word(uint32_t linear) const;
	void write_word(uint32_t linear, uint16_t value);
	void write_dword(uint32_t linear, uint32_t value);
	/* Carry flag set or clear, as DOS returns an error or success. */
	void set_carry(bool set);
	bool interrupts_enabled() const;

	/* A hook, removed with the engine. */
	void hook(int type, void *callback, void *user, uint64_t begin = 1, uint64_t end = 0,
		  int insn = -1);
	/* Runs from CS:IP until a hook stops it; the error, if any, in words. */
	std::string run();
	void stop();

private:
	uc_engine *uc_ = nullptr;
};

/* Unicorn's error as a ModelError, saying what failed. */
void check(uc_err err, const char *what);

} // namespace sim

#endif
