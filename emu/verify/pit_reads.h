/*
 * The 8254 as a program's accesses drive it: for each byte to or from a
 * counter's port, which counter and which byte of its count it is, and
 * where a latched count is read out whole. One decoder for the judge's
 * wait, its timeline and the guest clock.
 */
#ifndef VERIFY_PIT_READS_H
#define VERIFY_PIT_READS_H

#include <cstddef>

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

} // namespace verify

#endif
