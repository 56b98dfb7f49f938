/*
 * Serves INT 21h calls: int21 picks the service by AH, takes its arguments from the guest's
 * registers and has the PC do its part. Results go back in registers, mostly with carry marking
 * failure. The PC is called before guest registers or memory change, so an exception out of it
 * leaves them as the program had them.
 */
#include "dos.h"

#include <unicorn/x86.h>

#include "guest.h"

namespace sim {

namespace {

constexpr uint16_t kAccessDenied = 5, kNotEnoughMemory = 8, kBadBlock = 9;

/* Success: AX as given, carry clear; failure: AX the error code, carry set. */
void answer(Engine &e, bool ok, uint16_t ax)
{
	e.set_reg(UC_X86_REG_AX, ax);
	e.set_carry(!ok);
}

void write(Engine &e, Pc &pc)
{
	const uint16_t cx = (uint16_t)e.reg(UC_X86_REG_CX);
	const uint32_t at = linear((uint16_t)e.reg(UC_X86_REG_DS), (uint16_t)e.reg(UC_X86_REG_DX));
	const std::vector<uint8_t> bytes = e.read(at, cx);
	const int taken = pc.dos_write((uint16_t)e.reg(UC_X86_REG_BX),
				       reinterpret_cast<const char *>(bytes.data()), cx);
	// A short count is still success, with carry clear and AX below CX; only a negative result
	// becomes error 5.
	answer(e, taken >= 0, taken >= 0 ? (uint16_t)taken : kAccessDenied);
}

/* AH=25h and 35h: the vector table itself; INT 23h's is where DOS looks
 * for the program's Ctrl-C handler. */
void set_vector(Engine &e, Pc &pc, uint8_t vector)
{
	if (vector == 0x23)
		pc.dos_hook_break();
	else
		pc.dos_call(false);
	// Offset first, segment two bytes on: vector 0x21 fills 0x84 to 0x87.
	e.write_word(vector_address(vector), (uint16_t)e.reg(UC_X86_REG_DX));
	e.write_word(vector_address(vector) + 2, (uint16_t)e.reg(UC_X86_REG_DS));
	e.set_carry(false);
}

void get_vector(Engine &e, Pc &pc, uint8_t vector)
{
	pc.dos_call(false);
	e.set_reg(UC_X86_REG_BX, e.read_word(vector_address(vector)));
	e.set_reg(UC_X86_REG_ES, e.read_word(vector_address(vector) + 2));
	e.set_carry(false);
}

/* AH=4Ah: the program's block resized, up to the memory top. */
void resize(Engine &e, Pc &pc)
{
	pc.dos_call(false);
	// In 16-byte paragraphs: 0xA000 - 0x1000 = 0x9000, which is 576 KiB.
	const uint16_t most = kMemoryTop - kPspSegment;
	if (e.reg(UC_X86_REG_ES) != kPspSegment) {
		answer(e, false, kBadBlock);
	} else if (e.reg(UC_X86_REG_BX) > most) {
		// BX reports the largest size that would fit, so a program can ask for 0xFFFF to learn it.
		e.set_reg(UC_X86_REG_BX, most);
		answer(e, false, kNotEnoughMemory);
	} else {
		e.set_carry(false);
	}
}

} // namespace

int int21(Engine &e, Pc &pc)
{
	const uint16_t ax = (uint16_t)e.reg(UC_X86_REG_AX);
	const uint8_t ah = ax >> 8, al = (uint8_t)ax;

	switch (ah) {
	case 0x00:
		pc.dos_exit();
		return 0;
	case 0x4C:
		pc.dos_exit();
		// AL is 0 to 255, so no exit status can be taken for the -1 of a call that returns.
		return al;
	case 0x40:
		write(e, pc);
		return -1;
	case 0x44:
		if (al != 0x00)
			break;
		{
			const uint16_t info = pc.dos_devinfo((uint16_t)e.reg(UC_X86_REG_BX));
			e.set_reg(UC_X86_REG_DX, info);
			answer(e, true, info);
		}
		return -1;
	case 0x25:
		set_vector(e, pc, al);
		return -1;
	case 0x35:
		get_vector(e, pc, al);
		return -1;
	case 0x30: /* version 5.0 */
		pc.dos_call(false);
		e.set_reg(UC_X86_REG_BX, 0);
		e.set_reg(UC_X86_REG_CX, 0);
		answer(e, true, 0x0005);
		return -1;
	case 0x33: /* the Ctrl-Break flag, get and set */
		if (al > 1)
			break;
		pc.dos_call(false);
		if (al == 0)
			e.set_reg(UC_X86_REG_DL, pc.break_on());
		else
			pc.set_break_on(e.reg(UC_X86_REG_DL) & 1);
		e.set_carry(false);
		return -1;
	case 0x51:
	case 0x62: /* the PSP's segment */
		pc.dos_call(false);
		e.set_reg(UC_X86_REG_BX, kPspSegment);
		e.set_carry(false);
		return -1;
	case 0x4A:
		resize(e, pc);
		return -1;
	}
	// Unknown AH values end here, and so do the subfunctions that broke out of the switch.
	throw ModelError("INT 21h AX=" + hex(ax) + ", a call this DOS does not answer");
}

} // namespace sim
