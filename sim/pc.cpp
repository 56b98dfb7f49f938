#include "pc.h"

#include <algorithm>

namespace sim {

Pc::Pc(const Config &config)
    : config_(config), pit_(config.odd_square), portb_(config.portb & 0x0F), ticks_(config.ticks),
      room_(config.device_room)
{
	const bool ibm = config.bios == Config::Bios::Ibm;
	const uint32_t n = config.counter0_count;

	if (n < 1 || n > PIT_MAX_COUNT)
		throw ModelError("counter 0's count " + std::to_string(n) + " is not 1..65536");
	heap_.resize(config.heap_bytes);
	/* room for a whole run's accesses (a four-second wait polled as
	 * fast as a fast PC polls makes two million), which costs no memory
	 * untouched: grown access by access, the trace is copied and its
	 * pages taken anew at each doubling */
	trace_.reserve(size_t{1} << 22);
	/* What the BIOS set up (or a program left): the clock tick on counter
	 * 0, in mode 3 on an IBM-style BIOS, which also runs memory refresh
	 * on counter 1, in mode 2 on QEMU's. */
	pit_.write(PORT_PIT_MODE, PM_SEL_COUNTER(0) | PM_ACCESS_WORD | (ibm ? PM_MODE3 : PM_MODE2));
	pit_.write(PORT_PIT_COUNTER0, n & 0xFF);
	pit_.write(PORT_PIT_COUNTER0, (n >> 8) & 0xFF);
	if (ibm) {
		pit_.write(PORT_PIT_MODE, PM_SEL_COUNTER(1) | PM_ACCESS_LSB | PM_MODE2);
		pit_.write(PORT_PIT_COUNTER1, 18);
	}
	irqs_ = pit_.rises(0);
	/* Boot took a while: the counters are under way. The first pulse
	 * loads counter 0's count, its period's start. */
	if (config.counter0_phase < 0) {
		advance(123457);
	} else {
		if ((uint64_t)config.counter0_phase >= n)
			throw ModelError("counter 0's phase " +
					 std::to_string(config.counter0_phase) + " is not 0.." +
					 std::to_string(n - 1));
		advance(1 + (uint64_t)config.counter0_phase);
	}
}

Pc::~Pc() = default;

void Pc::advance(uint64_t clocks)
{
	now_ += clocks;
	if (clocks) /* a poll's hold is mostly none */
		pit_.clock(clocks);
	if (config_.time_limit && now_ > config_.time_limit)
		throw ModelError("still running at " + std::to_string(now_) +
				 " clocks, past the run's time limit");

	/* IRQ 0 on each rise of counter 0's OUT */
	const uint64_t irqs = pit_.rises(0) - irqs_;
	irqs_ += irqs;
	if (config_.tick == Config::Tick::Masked)
		return;
	if (by_cpu_) {
		waiting_ += irqs;
		return;
	}
	if (!irqs)
		return;
	tick(irqs);
	raised_ += irqs;
}

/* The BIOS tick count on IRQ 0s served. */
void Pc::tick(uint64_t irqs)
{
	switch (config_.tick) {
	case Config::Tick::EveryIrq:
		ticks_ += (uint32_t)irqs;
		break;
	case Config::Tick::Chained: {
		uint64_t clocks_due = chained_ + irqs * pit_.reload(0);
		ticks_ += (uint32_t)(clocks_due / PIT_TICK_COUNT);
		chained_ = (uint32_t)(clocks_due % PIT_TICK_COUNT);
		break;
	}
	case Config::Tick::Masked:
		break;
	}
}

void Pc::irqs_by_cpu()
{
	by_cpu_ = true;
	raised_ = due_ = 0;
}

bool Pc::irq_waiting() const
{
	return waiting_ > 0;
}

bool Pc::take_irq()
{
	if (!waiting_)
		return false;
	waiting_--;
	tick(1);
	return true;
}

const Config &Pc::config() const
{
	return config_;
}

/* A port access takes its time; an IRQ raised during one access reaches the
 * CPU after the next (the interrupt controller and the instruction under
 * way delay it), and its handler's time is lost to the program. */
void Pc::access_done()
{
	/* a small linear congruential generator: the same jitter every run */
	jitter_seed_ = jitter_seed_ * 1103515245u + 12345u;
	advance(config_.clocks_per_access +
		(config_.access_jitter ? (jitter_seed_ >> 16) % (config_.access_jitter + 1) : 0));

	const uint64_t serve = due_;
	due_ = raised_;
	raised_ = 0;
	if (serve && config_.clocks_per_irq) {
		if (config_.clocks_per_irq >= pit_.reload(0))
			throw ModelError("the IRQ 0 handler takes longer than counter 0's period");
		advance(serve * config_.clocks_per_irq);
	}
}

void Pc::stall_if_due()
{
	if (config_.stall_at < 0 || now_ < (uint64_t)config_.stall_at)
		return;
	config_.stall_at = -1;
	advance(config_.stall_clocks);
}

uint8_t Pc::in(uint16_t port)
{
	const uint8_t v = port_read(port);

	access_done();
	return v;
}

void Pc::out(uint16_t port, uint8_t value)
{
	port_write(port, value);
	access_done();
}

uint8_t Pc::port_read(uint16_t port)
{
	uint8_t v;

	stall_if_due();
	if (port >= PORT_PIT_COUNTER0 && port <= PORT_PIT_COUNTER2) {
		v = pit_.read(port);
	} else if (port == PORT_PS2_CTRLB) {
		if (portb_reads_ < config_.portb_reads.size())
			v = config_.portb_reads[portb_reads_++];
		else /* bit 4 toggles with refresh every 15 us, bit 5 is OUT2 */
			v = portb_ | ((now_ / 18) & 1 ? PORTB_REFRESH : 0) |
			    (pit_.out(2) ? PORTB_OUT2 : 0);
	} else {
		throw ModelError("read of port " + hex(port) + ", which this PC does not have");
	}
	trace_.push_back({now_, false, port, v});
	if (port == PORT_PIT_COUNTER0 && latched_bytes_ && !--latched_bytes_)
		advance(config_.poll_hold);
	return v;
}

void Pc::port_write(uint16_t port, uint8_t value)
{
	stall_if_due();
	if (port == PORT_PIT_MODE && value == (PM_SEL_COUNTER(0) | PM_ACCESS_LATCH))
		latched_bytes_ = 2;
	trace_.push_back({now_, true, port, value});
	if (port >= PORT_PIT_COUNTER0 && port <= PORT_PIT_MODE) {
		pit_.write(port, value);
	} else if (port == PORT_PS2_CTRLB) {
		portb_ = value & 0x0F; /* bits 4-7 are read-only */
		pit_.set_gate(2, value & PORTB_GATE2);
	} else {
		throw ModelError("write of " + hex(value) + " to port " + hex(port) +
				 ", which this PC does not have");
	}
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
	throw EndedByCtrlC{break_hooked_};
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

bool Pc::break_on() const
{
	return config_.break_on;
}

void Pc::set_break_on(bool on)
{
	config_.break_on = on;
}

void Pc::dos_exit()
{
	dos_call(false);
}

char *Pc::heap_base()
{
	return heap_.data();
}

char *Pc::heap_limit()
{
	return heap_.data() + heap_.size();
}

uint16_t Pc::bios_ticks() const
{
	return (uint16_t)ticks_;
}

uint32_t Pc::ticks() const
{
	return ticks_;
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
	const uint8_t on = PORTB_GATE2 | PORTB_SPEAKER;

	return (portb_ & on) == on;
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
