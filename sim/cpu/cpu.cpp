/*
 * Presets of the CPU's costs: per instruction, then per port access.
 */
#include "cpu.h"

namespace sim {

Cpu Cpu::fast_pc()
{
	return {40, 250};
}

Cpu Cpu::slow_386()
{
	return {500, 1000};
}

} // namespace sim
