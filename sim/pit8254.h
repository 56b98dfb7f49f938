/*
 * Intel 8254 programmable interval timer: three 16-bit down counters on
 * ports 0x40-0x43, clocked at 1193180 Hz on a PC. Only the binary rate
 * generator (mode 2) and square wave (mode 3) are modelled; a program that
 * asks for anything else gets a ModelError instead of a silent guess.
 */
#ifndef SIM_PIT8254_H
#define SIM_PIT8254_H

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "../hw/hex.h"

namespace sim {

// A program did something this model does not emulate (e.g. mode 0, 1, 4, 5 or BCD counting).
class ModelError : public std::runtime_error
{
public:
	using std::runtime_error::runtime_error;
};

// A byte or port number as the messages show it: 0x43.
using hw::hex;

/* Which counts an odd count shows in mode 3. The data sheet's part loads
 * N-1 for both halves and holds the high half one clock at 0: N-1, N-3,
 * ..., 2, 0 high, N-1, ..., 2 low. Older parts load N+1 for the high half
 * and N-1 for the low one, and never show 0: N+1, N-1, ..., 2 high,
 * N-1, ..., 2 low. Both give (N+1)/2 clocks high and (N-1)/2 low. */
enum class OddSquare { DataSheet, OlderParts };

class Pit8254
{
public:
	// power-on: no counter programmed, gates of 0,1 high, gate 2 low
	explicit Pit8254(OddSquare odd = OddSquare::DataSheet);
	void write(uint16_t port, uint8_t value); // ports 0x40..0x43
	uint8_t read(uint16_t port);		  // ports 0x40..0x42 (0x43 reads 0xFF)
	void clock(uint64_t pulses = 1);	  // n input clock pulses (1193180 Hz)
	void set_gate(int counter, bool high);
	bool gate(int counter) const;
	bool out(int counter) const;	       // level of OUT
	uint8_t status(int counter) const;     // the status byte as a read-back would latch it now
	uint16_t count(int counter) const;     // counting element now (65536 shows as 0)
	bool latch_pending(int counter) const; // a latched count or status not yet fully read
	uint32_t reload(int counter) const;    // the count it reloads, 1..65536
	uint64_t rises(int counter) const;     // rising edges of OUT so far (IRQ 0 for counter 0)

private:
	class Counter
	{
	public:
		void program(uint8_t control_word);
		void write_count_byte(uint8_t value);
		uint8_t read_byte();
		void latch_count();
		void latch_status();
		void set_gate(bool high);
		void advance(uint64_t pulses);
		void set_odd_square(OddSquare odd)
		{
			older_ = odd == OddSquare::OlderParts;
		}

		bool gate() const
		{
			return gate_;
		}
		bool out() const
		{
			return out_;
		}
		uint8_t status() const;
		uint16_t count() const
		{
			return static_cast<uint16_t>(ce_);
		}
		bool latch_pending() const
		{
			return count_latched_ || status_latched_;
		}
		uint32_t reload() const
		{
			return reload_;
		}
		uint64_t rises() const
		{
			return rises_;
		}

	private:
		unsigned access() const;
		bool square_wave() const;
		void commit(uint32_t n);
		void set_out(bool high);
		void load();
		void pulse();
		uint32_t quiet_pulses() const;
		bool holds_at_zero() const;

		uint8_t control_ = 0; // bits 5-0 of the last control word
		bool programmed_ = false;
		bool gate_ = true;
		bool out_ = false;
		bool null_count_ = false;
		bool has_count_ = false;    // a full count written since the control word
		bool load_pending_ = false; // move the count register into CE on the next pulse
		bool running_ = false;	    // CE holds a count it is working through
		bool odd_ = false;    // mode 3 with an odd count: CE was loaded with N-1 or N+1
		bool older_ = false;  // odd counts as older parts count them
		uint32_t reload_ = 0; // count register, 1..65536
		uint32_t ce_ = 0;     // counting element, 0..65536
		uint64_t rises_ = 0;  // rising edges of OUT

		bool write_msb_ = false; // access 11: next write is the high byte
		uint8_t lsb_ = 0;	 // low byte written, waiting for the high byte
		bool read_msb_ = false;	 // access 11: next read is the high byte

		bool count_latched_ = false;
		uint16_t latch_ = 0;
		bool status_latched_ = false;
		uint8_t status_latch_ = 0;
	};

	static int data_port(uint16_t port);
	void write_control(uint8_t control_word);
	Counter &at(int counter);
	const Counter &at(int counter) const;

	std::array<Counter, 3> counters_;
};

} // namespace sim

#endif
