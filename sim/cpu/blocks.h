/*
 * The CPU's blocks as its time is charged: how many instructions each
 * block of straight-line code holds, and where in it sit the instructions
 * that reach the run's hooks (IN, OUT, INT), so that each of those sees
 * the time of its own instruction. Decoded once per block (Capstone).
 */
#ifndef SIM_CPU_BLOCKS_H
#define SIM_CPU_BLOCKS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace sim {

struct Block {
	uint32_t size = 0;	      /* bytes */
	uint32_t instructions = 0;    /* how many */
	std::vector<uint32_t> hooked; /* for each IN, OUT or INT in order: how many
					 instructions up to it, itself included */
};

class Blocks
{
public:
	Blocks();
	~Blocks();
	Blocks(const Blocks &) = delete;
	Blocks &operator=(const Blocks &) = delete;

	/* The block of `size` bytes at linear `address`, its code `bytes`
	 * (read only the first time, or when the size differs). */
	template <typename ReadBytes>
	const Block &at(uint64_t address, uint32_t size, ReadBytes read_bytes)
	{
		/* a loop runs the same few blocks: those met last, ahead of the map */
		Recent &r = recent_[(address ^ address >> 6) % recent_.size()];
		Block *block = r.block;
		if (!block || r.address != address) {
			block = &cache_[address];
			r = {address, block};
		}
		Block &b = *block;
		if (b.size != size)
			b = decode(read_bytes(), size);
		return b;
	}

private:
	Block decode(const std::vector<uint8_t> &code, uint32_t size);

	struct Recent {
		uint64_t address = 0;
		Block *block = nullptr; /* in cache_, whose elements never move */
	};

	size_t handle_ = 0; /* Capstone's csh */
	std::unordered_map<uint64_t, Block> cache_;
	std::array<Recent, 256> recent_{};
};

} // namespace sim

#endif
