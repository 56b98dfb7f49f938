#include "disk.h"

#include <algorithm>

#include "standin.h"

namespace emu {

namespace {

const size_t sector = 512;

void put16(std::vector<uint8_t> &v, size_t at, unsigned x)
{
	v[at] = x & 0xff;
	v[at + 1] = (x >> 8) & 0xff;
}

} // namespace

std::vector<uint8_t> make_standin_disk(const std::vector<uint8_t> &com, const StandinConfig &c)
{
	std::vector<uint8_t> disk(standin_image);
	size_t cfg = disk.size();

	// The new sector is zeroed, so fields not set below, CFG_FONT_LBA among them, read 0.
	disk.resize(cfg + sector);
	for (int i = 0; i < 4; i++)
		disk[cfg + CFG_MAGIC + i] = (uint8_t)(CFG_MAGIC_WORD >> (8 * i));
	put16(disk, cfg + CFG_DEVINFO, c.devinfo);
	disk[cfg + CFG_COUNTER0] = c.counter0_mode;
	disk[cfg + CFG_WRITES] = c.writes;
	put16(disk, cfg + CFG_SIZE, (unsigned)com.size());
	put16(disk, cfg + CFG_SECTORS, (unsigned)((com.size() + sector - 1) / sector));
	put16(disk, cfg + CFG_COUNT0, c.counter0_count);
	disk[cfg + CFG_FLAGS] = c.flags;
	disk.insert(disk.end(), com.begin(), com.end());
	// The outer remainder adds nothing to a size already whole: 100 bytes over gives 412 more, 0
	// over gives 0.
	disk.resize(
	    std::max(disk.size() + (sector - disk.size() % sector) % sector, (size_t)1 << 17));
	return disk;
}

const char *cpu_fault_name(uint8_t vector)
{
	return vector == 0   ? "a divide error"
	       : vector == 6 ? "an invalid instruction"
			     : "an exception";
}

} // namespace emu
