/*
 * cpu_bench: how fast the CPU runs PITDEMO.COM, and what the run looks like
 * at each preset: host seconds per run, the wait's polls and the guest
 * instructions between them.
 */
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

#include "com_run.h"

namespace {

const char kUsage[] =
    "usage: cpu_bench [PROGRAM.COM]\n"
    "Runs the .COM (default: the built PITDEMO.COM) on the simulated PC's CPU at\n"
    "each preset, counter 0 in mode 3 and in mode 2, and prints host seconds per\n"
    "run, the polls of counter 0, the poll interval on the PC's clock and the\n"
    "guest instructions per poll. Exit status 0, or 2 if a run failed.\n";

struct Preset {
	const char *name;
	sim::Cpu cpu;
};

} // namespace

int main(int argc, char **argv)
{
	// An argument that starts with a dash is never taken as a program path: --help prints the
	// usage to stdout and exits 0, while any other, or a second argument, prints it to stderr and
	// exits 2.
	if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
		const bool help = argc == 2 && !std::strcmp(argv[1], "--help");
		std::fputs(kUsage, help ? stdout : stderr);
		return help ? 0 : 2;
	}
	const char *com = argc == 2 ? argv[1] : PITDEMO_COM;
	const Preset presets[] = {{"fast_pc", sim::Cpu::fast_pc()},
				  {"slow_386", sim::Cpu::slow_386()}};

	std::printf("| preset | counter 0 | host s/run | polls | us/poll | instructions/poll |\n");
	std::printf("|---|---|---|---|---|---|\n");
	for (const Preset &p : presets) {
		for (auto bios : {sim::Config::Bios::Ibm, sim::Config::Bios::Qemu}) {
			sim::Config c;
			c.bios = bios;
			const char *mode = bios == sim::Config::Bios::Ibm ? "mode 3" : "mode 2";
			// Progress goes to stderr, so stdout holds just the Markdown table.
			std::fprintf(stderr, "running %s on the %s preset, %s...\n", com, p.name,
				     mode);
			try {
				// The time covers the whole run_com_file call, on a clock that host time changes
				// do not move.
				const auto t0 = std::chrono::steady_clock::now();
				ComRun r = run_com_file(com, c, p.cpu);
				const double s = std::chrono::duration<double>(
						     std::chrono::steady_clock::now() - t0)
						     .count();
				const auto &t = r.pc->trace();
				size_t polls = 0;
				// Writing 0 to port 0x43 latches counter 0, and each such write counts as one poll
				// if at least two accesses follow it: of 5 entries, a latch at index 2 counts, one
				// at index 3 does not.
				for (size_t i = 0; i + 2 < t.size(); i++)
					polls +=
					    t[i].out && t[i].port == 0x43 && t[i].value == 0x00;
				// An average over the whole trace, first access to last, so accesses outside the
				// wait stretch it too; with no polls it is 0, which also keeps back() and front()
				// off an empty trace.
				const double us = polls ? (t.back().time - t.front().time) * 1e6 /
							      sim::kClockHz / (double)polls
							: 0;
				std::printf("| %s | %s | %.2f | %zu | %.2f | %.1f |\n", p.name,
					    mode, s, polls, us,
					    polls ? (double)r.outcome.instructions / (double)polls
						  : 0.0);
			} catch (const std::exception &e) {
				// The first failure ends the benchmark; rows already printed stay.
				std::fprintf(stderr, "cpu_bench: %s\n", e.what());
				return 2;
			}
		}
	}
	return 0;
}
