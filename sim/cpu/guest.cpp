#include "guest.h"

#include <unicorn/x86.h>

#include "../../hw/pit.h"
#include "../pit8254.h"

namespace sim {

uint32_t vector_address(uint8_t vector)
{
	return (uint32_t)vector * 4;
}

void store_ticks(Engine &e, uint32_t ticks)
{
	e.write_dword(linear(BDA_SEG, BDA_TICKS), ticks);
}

void load_com(Engine &e, const std::vector<uint8_t> &com, uint32_t ticks)
{
	if (com.empty() || com.size() > kComMax)
		throw ModelError("a .COM of " + std::to_string(com.size()) + " bytes; 1 to " +
				 std::to_string(kComMax) + " load");

	for (int v = 0; v < 256; v++) {
		const uint32_t at = v == 0x23 ? kDosBreakEnd : kIdleVector;
		e.write_word(vector_address((uint8_t)v), (uint16_t)(at & 0xF));
		e.write_word(vector_address((uint8_t)v) + 2, (uint16_t)(at >> 4));
	}
	e.write(kIdleVector, {0xCF});  /* IRET */
	e.write(kDosBreakEnd, {0xF4}); /* HLT: the run stops here */
	store_ticks(e, ticks);

	/* PSP: INT 20h at 0, the memory top at 2, an empty command tail */
	const uint32_t psp = linear(kPspSegment, 0);
	e.write(psp, {0xCD, 0x20});
	e.write_word(psp + 2, kMemoryTop);
	e.write(psp + 0x81, {0x0D});
	e.write(psp + 0x100, com);

	for (int seg : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS})
		e.set_reg(seg, kPspSegment);
	/* a near RET from the top of the stack reaches INT 20h */
	e.set_reg(UC_X86_REG_ESP, 0xFFFE);
	e.write_word(psp + 0xFFFE, 0);
	e.set_reg(UC_X86_REG_EIP, 0x100);
	e.set_reg(UC_X86_REG_EFLAGS, 0x0202);
}

} // namespace sim
