/*
 * Intel 8254 counters in modes 2 and 3.
 *
 * Each counter has a count register (what the program wrote), a counting
 * element (CE, what actually counts down) and an output latch. Counts move
 * from the register into CE on a clock pulse, never on the write itself,
 * which is what NULL COUNT in the status byte tells a program.
 */
#include "pit8254.h"

#include "../hw/pit.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace sim {

namespace {

// Refuse what we do not emulate before any state changes.
void check_supported(int counter, uint8_t control_word)
{
	const unsigned mode = (control_word & PM_MODE_MASK) >> 1;
	const std::string where =
	    "8254 counter " + std::to_string(counter) + ": control word " + hex(control_word);

	if ((mode & 3) < 2)
		throw ModelError(where + " selects mode " + std::to_string(mode) +
				 "; only modes 2 and 3 are emulated");
	if (control_word & PM_BCD)
		throw ModelError(where + " selects BCD counting; only binary counting is emulated");
}

} // namespace

Pit8254::Pit8254(OddSquare odd)
{
	for (Counter &c : counters_)
		c.set_odd_square(odd);
	// Counter 2's gate is port B bit 0, which is clear after reset.
	counters_[2].set_gate(false);
}

Pit8254::Counter &Pit8254::at(int counter)
{
	if (counter < 0 || counter > 2)
		throw std::out_of_range("8254 has no counter " + std::to_string(counter));
	return counters_[static_cast<size_t>(counter)];
}

const Pit8254::Counter &Pit8254::at(int counter) const
{
	if (counter < 0 || counter > 2)
		throw std::out_of_range("8254 has no counter " + std::to_string(counter));
	return counters_[static_cast<size_t>(counter)];
}

int Pit8254::data_port(uint16_t port)
{
	if (port < PORT_PIT_COUNTER0 || port > PORT_PIT_MODE)
		throw std::out_of_range("port " + std::to_string(port) + " is not an 8254 port");
	return port - PORT_PIT_COUNTER0;
}

void Pit8254::write(uint16_t port, uint8_t value)
{
	if (port == PORT_PIT_MODE)
		write_control(value);
	else
		at(data_port(port)).write_count_byte(value);
}

uint8_t Pit8254::read(uint16_t port)
{
	// The control port is write only; nothing drives the bus.
	if (port == PORT_PIT_MODE)
		return 0xFF;
	return at(data_port(port)).read_byte();
}

void Pit8254::clock(uint64_t pulses)
{
	// The counters share the clock but nothing else.
	for (Counter &c : counters_)
		c.advance(pulses);
}

void Pit8254::set_gate(int counter, bool high)
{
	at(counter).set_gate(high);
}

bool Pit8254::gate(int counter) const
{
	return at(counter).gate();
}

bool Pit8254::out(int counter) const
{
	return at(counter).out();
}

uint8_t Pit8254::status(int counter) const
{
	return at(counter).status();
}

uint16_t Pit8254::count(int counter) const
{
	return at(counter).count();
}

uint32_t Pit8254::reload(int counter) const
{
	return at(counter).reload();
}

uint64_t Pit8254::rises(int counter) const
{
	return at(counter).rises();
}

bool Pit8254::latch_pending(int counter) const
{
	return at(counter).latch_pending();
}

void Pit8254::write_control(uint8_t control_word)
{
	const int select = control_word >> 6;

	if ((control_word & PM_SEL_READBACK) == PM_SEL_READBACK) {
		// Read-back: 11 C S c2 c1 c0 0, with C and S active low.
		for (int i = 0; i < 3; i++) {
			if (!(control_word & PM_RB_COUNTER(i)))
				continue;
			if (!(control_word & PM_RB_NO_COUNT))
				counters_[i].latch_count();
			if (!(control_word & PM_RB_NO_STATUS))
				counters_[i].latch_status();
		}
		return;
	}

	Counter &c = counters_[select];
	if ((control_word & PM_ACCESS_MASK) == PM_ACCESS_LATCH) {
		c.latch_count();
		return;
	}
	check_supported(select, control_word);
	c.program(control_word);
}

void Pit8254::Counter::program(uint8_t control_word)
{
	control_ = control_word & 0x3F;
	programmed_ = true;
	write_msb_ = false;
	read_msb_ = false;
	count_latched_ = false;
	status_latched_ = false;
	set_out(true);
	null_count_ = true;
	// CE keeps its value but stops until a new count arrives.
	has_count_ = false;
	load_pending_ = false;
	running_ = false;
}

unsigned Pit8254::Counter::access() const
{
	return control_ & PM_ACCESS_MASK;
}

bool Pit8254::Counter::square_wave() const
{
	// Mode bits 011 and 111 are both mode 3: the mode's low bit.
	return control_ & (PM_MODE3 ^ PM_MODE2);
}

uint8_t Pit8254::Counter::status() const
{
	if (!programmed_)
		return 0;
	return static_cast<uint8_t>((out_ ? PIT_STATUS_OUT : 0) |
				    (null_count_ ? PIT_STATUS_NULL_COUNT : 0) | control_);
}

void Pit8254::Counter::write_count_byte(uint8_t value)
{
	if (!programmed_)
		return;
	switch (access()) {
	case PM_ACCESS_LSB:
		commit(value);
		break;
	case PM_ACCESS_MSB:
		commit(static_cast<uint32_t>(value) << 8);
		break;
	default: // low byte, then high byte
		if (!write_msb_) {
			lsb_ = value;
			write_msb_ = true;
		} else {
			write_msb_ = false;
			commit(lsb_ | static_cast<uint32_t>(value) << 8);
		}
		break;
	}
}

// A full count is in the count register. While CE is busy it waits there
// for the next reload, so the period in progress is left alone.
void Pit8254::Counter::commit(uint32_t n)
{
	reload_ = n ? n : PIT_MAX_COUNT;
	null_count_ = true;
	has_count_ = true;
	if (!running_)
		load_pending_ = true;
}

uint8_t Pit8254::Counter::read_byte()
{
	// A latched status goes out before any latched count.
	if (status_latched_) {
		status_latched_ = false;
		return status_latch_;
	}

	const uint16_t value = count_latched_ ? latch_ : count();
	const auto lsb = static_cast<uint8_t>(value);
	const auto msb = static_cast<uint8_t>(value >> 8);
	uint8_t byte;

	switch (access()) {
	case PM_ACCESS_LSB:
		byte = lsb;
		break;
	case PM_ACCESS_MSB:
		byte = msb;
		break;
	default:
		// Access 11, and a counter never programmed: two bytes, low first.
		byte = read_msb_ ? msb : lsb;
		read_msb_ = !read_msb_;
		if (read_msb_)
			return byte;
		break;
	}
	count_latched_ = false;
	return byte;
}

void Pit8254::Counter::latch_count()
{
	if (count_latched_)
		return;
	latch_ = count();
	count_latched_ = true;
}

void Pit8254::Counter::latch_status()
{
	if (status_latched_)
		return;
	status_latch_ = status();
	status_latched_ = true;
}

void Pit8254::Counter::set_gate(bool high)
{
	// A rising gate starts the count over from N on the next pulse.
	if (high && !gate_ && has_count_)
		load_pending_ = true;
	// Gate low holds OUT high in modes 2 and 3 without waiting for a clock.
	if (!high && programmed_)
		set_out(true);
	gate_ = high;
}

void Pit8254::Counter::set_out(bool high)
{
	rises_ += high && !out_;
	out_ = high;
}

void Pit8254::Counter::load()
{
	// Mode 3 counts by two; an odd N loses its low bit, and the high half
	// gains a clock: one at 0 on the data sheet's part, a start at N+1 on
	// older ones.
	odd_ = square_wave() && (reload_ & 1);
	if (!odd_)
		ce_ = reload_;
	else
		ce_ = older_ && out_ ? reload_ + 1 : reload_ - 1;
	null_count_ = false;
	load_pending_ = false;
	running_ = true;
}

// One input clock pulse.
void Pit8254::Counter::pulse()
{
	if (load_pending_) {
		load();
		return;
	}

	if (!square_wave()) {
		// Rate generator: OUT is low for the one clock CE spends at 1.
		if (ce_ == 1) {
			load();
			set_out(true);
		} else if (--ce_ == 1) {
			out_ = false;
		}
		return;
	}

	// Square wave: each half ends when CE would pass 0, except the high
	// half of an odd count on the data sheet's part, which stays one
	// clock at 0.
	const bool expired = holds_at_zero() ? ce_ == 0 : ce_ <= 2;
	if (expired) {
		set_out(!out_);
		load();
	} else {
		ce_ -= 2;
	}
}

// Pulses from now that only step CE down, with no change to OUT and no
// reload, so they can be taken in one go.
uint32_t Pit8254::Counter::quiet_pulses() const
{
	if (load_pending_)
		return 0;
	if (!square_wave())
		return ce_ > 2 ? ce_ - 2 : 0;
	if (holds_at_zero())
		return ce_ / 2;
	return ce_ > 2 ? (ce_ - 2) / 2 : 0;
}

bool Pit8254::Counter::holds_at_zero() const
{
	return out_ && odd_ && !older_;
}

void Pit8254::Counter::advance(uint64_t pulses)
{
	while (pulses > 0) {
		// A count is moved into CE on a pulse even with the gate
		// low; only the counting down waits for the gate.
		if (!load_pending_ && (!running_ || !gate_))
			return;

		const uint64_t quiet = std::min<uint64_t>(quiet_pulses(), pulses);
		if (quiet > 0) {
			ce_ -= static_cast<uint32_t>(quiet) * (square_wave() ? 2 : 1);
			pulses -= quiet;
		} else {
			pulse();
			pulses--;
		}
	}
}

} // namespace sim
