/*
 * The CPU's clock, in steps fine enough that a nanosecond and an input
 * clock of the 8254 are both whole numbers of them: 1 ns is 59659 steps,
 * one clock (1/1193180 s) 50,000,000. Costs add up with no rounding error
 * building up, and 64 bits hold some 300,000 s.
 */
#ifndef SIM_CPU_FINE_CLOCK_H
#define SIM_CPU_FINE_CLOCK_H

#include <cmath>
#include <cstdint>

namespace sim {

constexpr uint64_t kStepsPerClock = 50000000;
constexpr uint64_t kStepsPerNs = 59659; /* 1193180 * 50000000 / 1e9 */

inline uint64_t steps_of_ns(double ns)
{
	return (uint64_t)std::llround(ns * kStepsPerNs);
}

} // namespace sim

#endif
