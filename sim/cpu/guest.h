/*
 * Real-mode memory as DOS hands it to a .COM: the interrupt vectors, the
 * BIOS data area with the tick count, a PSP at the load segment and the
 * program at its offset 0x100, with the registers DOS starts it with.
 */
#ifndef SIM_CPU_GUEST_H
#define SIM_CPU_GUEST_H

#include <cstdint>
#include <vector>

#include "engine.h"

namespace sim {

constexpr uint16_t kPspSegment = 0x1000;
constexpr uint16_t kMemoryTop = 0xA000;	      /* 640 KiB: the segment past the program's memory */
constexpr uint32_t kComMax = 0x10000 - 0x100; /* what fits in the segment after the PSP */
/* DOS's own INT 23h handler, which ends the program on Ctrl-C: where the
 * vector points until the program sets its own. */
constexpr uint32_t kDosBreakEnd = 0xFFF00;
/* The BIOS's IRET, where the vectors of what this PC does not answer point. */
constexpr uint32_t kIdleVector = 0xFFF53;

inline uint32_t linear(uint16_t segment, uint16_t offset)
{
	return (uint32_t)segment * 16 + offset;
}

/* The program loaded and ready to start; the BIOS tick count as given. */
void load_com(Engine &e, const std::vector<uint8_t> &com, uint32_t ticks);
/* The BIOS's tick count at 0040:006C. */
void store_ticks(Engine &e, uint32_t ticks);
uint32_t vector_address(uint8_t vector);

} // namespace sim

#endif
