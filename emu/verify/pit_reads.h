/*
 * The 8254 as a program's accesses drive it: for each byte to or from a
 * counter's port, which counter and which byte of its count it is, and
 * where a latched count is read out whole. One decoder for the judge's
 * wait, its timeline and the guest clock.
 */
#ifndef VERIFY_PIT_READS_H
#define VERIFY_PIT_READS_H

#include <cstddef>

#include "../../hw/pit.h"
#include "qemu.h"

namespace verify {

/* The mode in a control word's or status byte's bits 3-1 (110 and 111
 * are modes 2 and 3 again). */
unsigned pit_mode(unsigned control);

struct PitAccess {
	enum Kind {
		other,	  /* not the timer's */
		control,  /* a control word: the counter's mode and access */
		latch,	  /* a counter-latch command */
		readback, /* a read-back command */
		write,	  /* a byte of a count written */
		read,	  /* a byte of a count read */
		status,	  /* a status byte read */
	} kind = other;
	int counter = -1;     /* for control, latch, write, read, status */
	bool high = false;    /* write, read: the count's high byte */
	bool latched = false; /* read: from the output latch */
	bool last = false;    /* read: a count's last byte (latched or not) */
	/* read: the last byte of a count latched whole (low then high): its
	 * value, and the command that latched it */
	bool whole = false;
	unsigned count = 0;
	size_t latched_at = 0;
	/* status: latched before a later command that asked for the count
	 * alone, which the program then read expecting its count */
	bool before_count = false;
	/* latch, readback: bit n, counter n's status or count that the
	 * command asks for, which the 8254 ignores, as the one latched
	 * before is still unread */
	unsigned ignored_status = 0, ignored_count = 0;
};

class PitReads
{
public:
	/* The next access of the run, ports[index]. */
	PitAccess next(const emu::PortAccess &a, size_t index);
	/* Counter n's status, or (a byte of) its count, latched and not yet read. */
	bool status_latched(int n) const
	{
		return state_[n].status;
	}
	bool count_latched(int n) const
	{
		return state_[n].latched;
	}

private:
	struct State {
		unsigned access = 3; /* 1 low byte, 2 high byte, 3 low then high */
		bool write_high = false, read_high = false, latched = false, status = false;
		bool before_count = false; /* a count-only latch came after the status's */
		unsigned low = 0;
		size_t latched_at = 0;
	};
	State state_[3];
};

/* Inlined: the judge walks millions of accesses, and each walk wants but
 * a few of the fields. */
[[gnu::always_inline]] inline PitAccess PitReads::next(const emu::PortAccess &a, size_t index)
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

#endif
