/*
 * A .COM file run on the simulated PC's CPU, for tests and tables: the PC
 * (its trace, writes and clock) and how the run ended.
 */
#ifndef TESTS_CPU_COM_RUN_H
#define TESTS_CPU_COM_RUN_H

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "pc.h"

struct ComRun {
	std::unique_ptr<sim::Pc> pc;
	sim::Outcome outcome;
};

inline std::vector<uint8_t> com_bytes(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	if (!f)
		throw std::runtime_error("cannot read " + path);
	return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

/* With no time limit in the Config, a minute of the PC's time stops a hang. */
inline ComRun run_com_file(const std::string &path, sim::Config config, const sim::Cpu &cpu)
{
	if (!config.time_limit)
		config.time_limit = (uint64_t)(60 * sim::kClockHz);
	ComRun r;
	r.pc = std::make_unique<sim::Pc>(config);
	r.outcome = sim::run_com(*r.pc, com_bytes(path), cpu);
	return r;
}

/* When counter 0 was first latched (clocks since power-on; the run's end if
 * never): where PITDEMO.COM's wait starts polling. The PC is deterministic,
 * so a first run tells a second where to hold the wait up. */
inline uint64_t first_latch_of_counter0(const sim::Pc &pc)
{
	for (const sim::PortAccess &a : pc.trace())
		if (a.out && a.port == 0x43 && a.value == 0x00)
			return a.time;
	return pc.now();
}

#endif
