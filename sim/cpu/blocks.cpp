/*
 * Decodes a block's bytes as 16-bit x86 with Capstone, counting the instructions and noting where
 * each IN, OUT and INT sits among them.
 */
#include "blocks.h"

#include <capstone/capstone.h>

#include "../pit8254.h"

namespace sim {

Blocks::Blocks()
{
	csh h;
	if (cs_open(CS_ARCH_X86, CS_MODE_16, &h) != CS_ERR_OK)
		throw ModelError("Capstone cannot decode 16-bit x86");
	handle_ = h;
}

Blocks::~Blocks()
{
	csh h = handle_;
	cs_close(&h);
}

Block Blocks::decode(const std::vector<uint8_t> &code, uint32_t size)
{
	Block b;
	b.size = size;
	cs_insn *insn = cs_malloc(handle_);
	const uint8_t *at = code.data();
	size_t left = code.size();
	uint64_t address = 0;

	while (left > 0) {
		if (!cs_disasm_iter(handle_, &at, &left, &address, insn)) {
			b.instructions++; /* what Capstone cannot read, the CPU took as one */
			break;
		}
		b.instructions++;
		switch (insn->id) {
		case X86_INS_IN:
		case X86_INS_OUT:
		case X86_INS_INT:
			// The count already includes this instruction, so positions start at 1: MOV, OUT, IN
			// gives hooked {2, 3}.
			b.hooked.push_back(b.instructions);
			break;
		default:
			break;
		}
	}
	cs_free(insn, 1);
	return b;
}

} // namespace sim
