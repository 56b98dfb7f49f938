/* The disk the DOS stand-in boots from: itself, a config sector, the program. */
#ifndef EMU_STANDIN_DISK_H
#define EMU_STANDIN_DISK_H

#include <cstdint>
#include <vector>

namespace emu {

/* The stand-in, assembled from standin.S. */
extern const std::vector<uint8_t> standin_image;

/* What the config sector tells the stand-in (standin.h). */
struct StandinConfig {
	uint16_t devinfo = 0x80d3;   /* 4400h's answer for handle 1: a console */
	uint8_t counter0_mode = 0;   /* 2 or 3: set counter 0 so; 0: leave it */
	uint16_t counter0_count = 0; /* for counter0_mode; 0 is 65536 */
	uint8_t writes = 0;	     /* 0 normal, 1 fail, 2 one byte short */
	uint8_t flags = 0;	     /* CFG_PORTB_ON, CFG_CLOBBER */
};

/* The CPU exception the stand-in stops a run on (M_CPU_FAULT), in words:
 * "a divide error", "an invalid instruction". */
const char *cpu_fault_name(uint8_t vector);

/* Whole sectors, at least 128 KiB: a disk any BIOS takes. */
std::vector<uint8_t> make_standin_disk(const std::vector<uint8_t> &com, const StandinConfig &c);

} // namespace emu

#endif
