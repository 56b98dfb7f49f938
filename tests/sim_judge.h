/*
 * A run on the simulated PC as the verifier's judge sees a run on QEMU:
 * every port access and every write to standard output, on the trace's
 * clock (microseconds from the program's first access), and how it ended.
 */
#ifndef TESTS_SIM_JUDGE_H
#define TESTS_SIM_JUDGE_H

#include <malloc.h>

#include <climits>

#include "../hw/pit.h"
#include "judge.h"
#include "pc.h"

/* A run's trace and its copy here take tens of MB, freed at each test and
 * taken again by the next: kept in the heap (never mapped on its own, never
 * given back), the next run reuses their pages, which the kernel would map
 * and clear anew each time. */
inline const bool traces_reuse_the_heap = [] {
	return mallopt(M_MMAP_MAX, 0) && mallopt(M_TRIM_THRESHOLD, INT_MAX);
}();

inline emu::ProgramTrace program_trace(const sim::Pc &pc, const sim::Outcome &o)
{
	emu::ProgramTrace tr;
	const auto &t = pc.trace();
	const uint64_t t0 = t.empty() ? 0 : t.front().time;
	auto us = [t0](uint64_t clocks) { return (int64_t)((clocks - t0) * 1000000 / PIT_HZ); };

	tr.started = true;
	/* sized at once and filled in place: a run holds millions */
	tr.ports.resize(t.size());
	for (size_t i = 0; i < t.size(); i++)
		tr.ports[i] = {us(t[i].time), t[i].port, t[i].value, t[i].out, 1, {}};
	for (const sim::StdoutWrite &w : pc.writes())
		tr.dos.push_back({us(w.time), us(w.time), 0x40, 0x00, 1, w.bytes.substr(0, w.taken),
				  w.accesses_before});
	tr.us_end = us(pc.now());
	if (o.ended_by_ctrl_c) {
		tr.end = emu::End::ctrl_c;
	} else if (o.exit_status >= 0) {
		tr.end = emu::End::exit;
		tr.code = (uint8_t)o.exit_status;
	}
	return tr;
}

/* The stand-in's setting that matches a simulated PC's. */
inline emu::QemuCase qemu_case(const sim::Config &c)
{
	emu::QemuCase q;
	q.console = c.console;
	q.counter0_mode3 = c.bios == sim::Config::Bios::Ibm;
	q.counter0_count = c.counter0_count == 65536 ? 0 : c.counter0_count;
	return q;
}

/* The judge's faults, a line each, for a failing test's message. */
inline std::string faults_of(const verify::CaseResult &r)
{
	std::string s;
	for (const verify::Fault &f : r.faults)
		s += std::string(verify::fault_key(f.code)) + ": " + f.text + "\n";
	return s;
}

#endif
