/*
 * The stand-in's settings for a PC left in an odd state. Each is set only
 * where this build's emu::QemuCase has the field, so the case table holds
 * them already; a harness without one runs that case as a plain one.
 */
#ifndef VERIFY_STAND_IN_SETTINGS_H
#define VERIFY_STAND_IN_SETTINGS_H

#include <cstdint>

#include "qemu.h"

namespace verify {

struct OddPc {
	uint32_t counter0_count = 0; /* 0: the BIOS's 65536 */
	bool portb_on = false;
	bool dos_clobbers_high = false;
};

namespace detail {

template <class C> auto set_count(C &c, uint32_t n, int) -> decltype(void(c.counter0_count = n))
{
	c.counter0_count = n;
}
template <class C> void set_count(C &, uint32_t, long)
{
}
template <class C> auto set_portb(C &c, bool on, int) -> decltype(void(c.portb_on = on))
{
	c.portb_on = on;
}
template <class C> void set_portb(C &, bool, long)
{
}
template <class C> auto set_clobbers(C &c, bool on, int) -> decltype(void(c.dos_clobbers_high = on))
{
	c.dos_clobbers_high = on;
}
template <class C> void set_clobbers(C &, bool, long)
{
}

} // namespace detail

inline emu::QemuCase with_odd_pc(emu::QemuCase c, const OddPc &odd)
{
	detail::set_count(c, odd.counter0_count, 0);
	detail::set_portb(c, odd.portb_on, 0);
	detail::set_clobbers(c, odd.dos_clobbers_high, 0);
	return c;
}

} // namespace verify

#endif
