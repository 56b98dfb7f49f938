#include "pc.h"

#include <algorithm>

#include "../runtime/rt.h"

int pitdemo_main(); /* the program's main, renamed for the host */

namespace sim {

namespace {

Pc *bound;

/* Ties the bottom layer to one PC for as long as it lives. */
class Binding
{
public:
	explicit Binding(Pc *pc) : previous_(bound)
	{
		bound = pc;
	}
	~Binding()
	{
		bound = previous_;
	}
	Binding(const Binding &) = delete;
	Binding &operator=(const Binding &) = delete;

private:
	Pc *previous_;
};

/* DOS ends the program on Ctrl-C: unwinds out of it to Pc::run. */
struct EndedByCtrlC {
};

} // namespace

Pc *current()
{
	return bound;
}

Pc::Pc(const Config &config)
    : config_(config), portb_(config.portb & 0x0F), room_(config.device_room)
{
	heap_.resize(config.heap_bytes);
	/* What the BIOS set up: the clock tick on counter 0 with the count
	 * 65536, and on an IBM-style BIOS memory refresh on counter 1. */
	if (config.bios == Config::Bios::Ibm) {
		pit_.write(0x43, 0x36);
		pit_.write(0x40, 0x00);
		pit_.write(0x40, 0x00);
		pit_.write(0x43, 0x54);
		pit_.write(0x41, 18);
	} else {
		pit_.write(0x43, 0x34);
		pit_.write(0x40, 0x00);
		pit_.write(0x40, 0x00);
	}
	/* Boot took a while: the counters are well under way. */
	advance(123457);
}

Pc::~Pc() = default;

Outcome Pc::run()
{
	Binding binding(this);
	Outcome outcome;

	try {
		rt::start();
		int status = pitdemo_main();
		status = rt::finish(status);
		dos_call(false); /* INT 21h AH=4Ch */
		outcome.exit_status = status;
	} catch (const EndedByCtrlC &) {
		outcome.ended_by_ctrl_c = true;
	}
	return outcome;
}

void Pc::call(const std::function<void()> &fn)
{
	Binding binding(this);

	fn();
}

void Pc::advance(uint64_t clocks)
{
	now_ += clocks;
	pit_.clock(clocks);
}

uint8_t Pc::in(uint16_t port)
{
	uint8_t v;

	if (port >= 0x40 && port <= 0x42) {
		v = pit_.read(port);
	} else if (port == 0x61) {
		if (portb_reads_ < config_.portb_reads.size())
			v = config_.portb_reads[portb_reads_++];
		else /* bit 4 toggles with refresh every 15 us, bit 5 is OUT2 */
			v = portb_ | ((now_ / 18) & 1) << 4 | pit_.out(2) << 5;
	} else {
		throw ModelError("read of port " + hex(port) + ", which this PC does not have");
	}
	trace_.push_back({now_, false, port, v});
	advance(config_.clocks_per_access);
	return v;
}

void Pc::out(uint16_t port, uint8_t value)
{
	trace_.push_back({now_, true, port, value});
	if (port >= 0x40 && port <= 0x43) {
		pit_.write(port, value);
	} else if (port == 0x61) {
		portb_ = value & 0x0F; /* bits 4-7 are read-only */
		pit_.set_gate(2, value & 1);
	} else {
		throw ModelError("write of " + hex(value) + " to port " + hex(port) +
				 ", which this PC does not have");
	}
	advance(config_.clocks_per_access);
}

/* Every DOS call takes time, and may be where DOS notices Ctrl-C. */
void Pc::dos_call(bool console_io)
{
	advance(config_.clocks_per_dos_call);
	if (config_.ctrl_c_at < 0 || now_ < (uint64_t)config_.ctrl_c_at)
		return;
	if (!console_io && !config_.break_on)
		return;
	config_.ctrl_c_at = -1;
	if (break_hooked_)
		rt::on_break(); /* the program's INT 23h handler */
	throw EndedByCtrlC();
}

int Pc::dos_write(uint16_t handle, const char *buf, uint16_t len)
{
	if (handle != 1)
		throw ModelError("write to handle " + std::to_string(handle) +
				 ", not standard output");
	dos_call(config_.console);
	size_t taken = len;
	if (config_.write_fails) {
		taken = 0;
	} else if (room_ >= 0) {
		taken = std::min<size_t>(len, (size_t)room_);
		room_ -= (long)taken;
	}
	writes_.push_back({now_, trace_.size(), std::string(buf, len), taken});
	return config_.write_fails ? -1 : (int)taken;
}

uint16_t Pc::dos_devinfo(uint16_t handle)
{
	if (handle != 1)
		throw ModelError("device information for handle " + std::to_string(handle));
	dos_call(false);
	return config_.console ? 0x80D3 : 0x0002; /* console; file on drive C */
}

void Pc::dos_hook_break()
{
	dos_call(false);
	break_hooked_ = true;
}

char *Pc::heap_base()
{
	return heap_.data();
}

char *Pc::heap_limit()
{
	return heap_.data() + heap_.size();
}

const std::vector<PortAccess> &Pc::trace() const
{
	return trace_;
}

const std::vector<StdoutWrite> &Pc::writes() const
{
	return writes_;
}

std::string Pc::output() const
{
	std::string all;

	for (const StdoutWrite &w : writes_)
		all += w.bytes.substr(0, w.taken);
	return all;
}

bool Pc::speaker_sounding() const
{
	return (portb_ & 0x03) == 0x03;
}

uint64_t Pc::now() const
{
	return now_;
}

Pit8254 &Pc::pit()
{
	return pit_;
}

} // namespace sim
