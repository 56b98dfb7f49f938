#include "pit_reads.h"

#include "hw/pit.h"

namespace verify {

unsigned pit_mode(unsigned control)
{
	const unsigned mode = (control & PM_MODE_MASK) >> 1;

	return mode > 5 ? mode - 4 : mode;
}

PitAccess PitReads::next(const emu::PortAccess &a, size_t index)
{
	PitAccess r;

	if (a.port < PORT_PIT_COUNTER0 || a.port > PORT_PIT_MODE)
		return r;
	if (a.port == PORT_PIT_MODE) {
		if (!a.write)
			return r;
		const unsigned v = a.value, sel = (v & PM_SEL_READBACK) >> 6;
		if (sel == 3) {
			r.kind = PitAccess::readback;
			for (int n = 0; n < 3; n++) {
				State &s = state_[n];
				if (!(v & PM_RB_COUNTER(n)))
					continue;
				/* a second latch before the first is read out is ignored */
				if (!(v & PM_RB_NO_COUNT) && s.latched)
					r.ignored_count |= 1u << n;
				if (!(v & PM_RB_NO_STATUS) && s.status)
					r.ignored_status |= 1u << n;
				if (!(v & PM_RB_NO_COUNT) && !s.latched) {
					s.latched = true;
					s.latched_at = index;
				}
				/* the status read next is the one the program asked
				 * for last, or one from before a count asked alone */
				if (!(v & PM_RB_NO_STATUS))
					s.before_count = false;
				else if (!(v & PM_RB_NO_COUNT))
					s.before_count = s.status;
				s.status |= !(v & PM_RB_NO_STATUS);
			}
			return r;
		}
		r.counter = (int)sel;
		State &s = state_[sel];
		if ((v & PM_ACCESS_MASK) == PM_ACCESS_LATCH) {
			r.kind = PitAccess::latch;
			s.before_count = s.status;
			if (s.latched)
				r.ignored_count = 1u << sel;
			if (!s.latched) {
				s.latched = true;
				s.latched_at = index;
			}
		} else {
			r.kind = PitAccess::control;
			s = State{};
			s.access = (v & PM_ACCESS_MASK) >> 4;
		}
		return r;
	}
	r.counter = a.port - PORT_PIT_COUNTER0;
	State &s = state_[r.counter];
	/* which byte of a count this is; word access alternates */
	auto byte = [&s](bool &high) {
		const bool is_high = s.access == 2 || (s.access == 3 && high);
		if (s.access == 3)
			high = !high;
		return is_high;
	};
	if (a.write) {
		r.kind = PitAccess::write;
		r.high = byte(s.write_high);
		return r;
	}
	if (s.status) {
		s.status = false;
		r.kind = PitAccess::status;
		r.before_count = s.before_count;
		s.before_count = false;
		return r;
	}
	r.kind = PitAccess::read;
	r.latched = s.latched;
	r.high = byte(s.read_high);
	r.last = s.access != 3 || r.high;
	if (!s.latched)
		return r;
	if (s.access == 3 && !r.high) {
		s.low = a.value;
		return r;
	}
	s.latched = false; /* the latch is read out */
	if (s.access == 3) {
		r.whole = true;
		r.count = s.low | (unsigned)a.value << 8;
		r.latched_at = s.latched_at;
	}
	return r;
}

} // namespace verify
