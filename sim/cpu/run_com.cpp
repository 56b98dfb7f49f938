/*
 * A .COM on the CPU, its time kept exactly. Time is charged a block of
 * straight-line code at a time, as the block starts; an IN, OUT or INT
 * within it sees the time its own instruction reached (where it sits in
 * the block is known from the block's decoding), and adds what it costs
 * itself. The PC's clock, in whole input clocks, follows.
 *
 * IRQ 0 is served as a BIOS serves it, with no guest code run: the tick
 * count moves in guest memory and the handler's time passes, at the first
 * block boundary or hooked instruction after the rise with IF set. (Code
 * between the two sees no port and no time: only a read of the tick count
 * there could tell.)
 */
#include <exception>

#include <unicorn/x86.h>

#include "blocks.h"
#include "cpu.h"
#include "dos.h"
#include "engine.h"
#include "fine_clock.h"
#include "guest.h"

namespace sim {

namespace {

class Run
{
public:
	Run(Pc &pc, const Cpu &cpu)
	    : pc_(pc), instruction_(steps_of_ns(cpu.ns_per_instruction)),
	      io_(steps_of_ns(cpu.ns_per_io)), fine_(pc.now() * kStepsPerClock)
	{
		pc_.irqs_by_cpu();
		e_.hook(UC_HOOK_BLOCK, (void *)on_block, this);
		e_.hook(UC_HOOK_CODE, (void *)on_break_end, this, kDosBreakEnd, kDosBreakEnd);
		e_.hook(UC_HOOK_INTR, (void *)on_interrupt, this);
		e_.hook(UC_HOOK_INSN, (void *)on_in, this, 1, 0, UC_X86_INS_IN);
		e_.hook(UC_HOOK_INSN, (void *)on_out, this, 1, 0, UC_X86_INS_OUT);
	}

	Outcome run(const std::vector<uint8_t> &com)
	{
		load_com(e_, com, pc_.ticks());
		for (;;) {
			const std::string err = e_.run();
			if (error_)
				std::rethrow_exception(error_);
			if (ended_)
				return outcome_;
			if (!err.empty())
				throw ModelError("the CPU stopped at " + where() + ": " + err);
			if (raise_ < 0)
				throw ModelError("the CPU halted at " + where() +
						 " before the program ended");
			raise_interrupt((uint8_t)raise_);
			raise_ = -1;
		}
	}

private:
	/* A hook's work; whatever it throws ends the run, reported after it. */
	template <typename F> void guarded(F work)
	{
		if (error_ || ended_)
			return;
		try {
			work();
		} catch (...) {
			error_ = std::current_exception();
			e_.stop();
		}
	}

	std::string where() const
	{
		return hex(e_.reg(UC_X86_REG_CS)) + ":" + hex(e_.reg(UC_X86_REG_IP));
	}

	/* The PC's clock brought up to a time on the CPU's, and any IRQ it
	 * raised noted. */
	void sync(uint64_t at)
	{
		const uint64_t clock = at / kStepsPerClock;
		if (clock > pc_.now())
			pc_.advance(clock - pc_.now());
		irq_waiting_ = pc_.irq_waiting();
	}

	/* Time passes before what is still to come in the block. */
	void shift(uint64_t steps)
	{
		fine_ += steps;
		block_start_ += steps;
	}

	/* What the PC does with time of its own (a stall before a port
	 * access, a DOS call) passes on the CPU's clock as well. */
	template <typename F> auto on_pc(F work)
	{
		struct Passed {
			Run &run;
			uint64_t before;
			~Passed()
			{
				run.shift((run.pc_.now() - before) * kStepsPerClock);
			}
		} passed{*this, pc_.now()};
		return work();
	}

	/* IRQs waiting, served if IF is set: the time their handlers took. */
	uint64_t serve_irqs()
	{
		if (!e_.interrupts_enabled())
			return 0; /* they wait for STI */
		const uint64_t handler = pc_.config().clocks_per_irq * kStepsPerClock;
		uint64_t took = 0;
		while (pc_.take_irq()) {
			if (pc_.config().clocks_per_irq >= pc_.pit().reload(0))
				throw ModelError(
				    "the IRQ 0 handler takes longer than counter 0's period");
			store_ticks(e_, pc_.ticks());
			shift(handler);
			took += handler;
		}
		return took;
	}

	void block(uint64_t address, uint32_t size)
	{
		sync(fine_);
		if (irq_waiting_ && serve_irqs())
			sync(fine_);
		block_ =
		    &blocks_.at(address, size, [&] { return e_.read((uint32_t)address, size); });
		next_hooked_ = 0;
		outcome_.instructions += block_->instructions;
		block_start_ = fine_;
		fine_ += block_->instructions * instruction_;
	}

	/* The time of the IN, OUT or INT under way, its own instruction's
	 * cost included, after any IRQ waiting before it. */
	uint64_t hooked_instruction()
	{
		uint64_t at = fine_;
		if (block_ && next_hooked_ < block_->hooked.size())
			at = block_start_ + block_->hooked[next_hooked_++] * instruction_;
		sync(at);
		if (irq_waiting_) {
			const uint64_t took = serve_irqs();
			if (took) {
				at += took;
				sync(at);
			}
		}
		return at;
	}

	/* A port access at its instruction's time, then its own cost. */
	template <typename F> auto port_access(F access)
	{
		const uint64_t at = hooked_instruction();
		const uint64_t before = pc_.now();
		const auto v = on_pc(access);
		sync(at + (pc_.now() - before) * kStepsPerClock + io_);
		shift(io_);
		return v;
	}

	uint8_t in(uint32_t port, int size)
	{
		if (size != 1)
			throw ModelError("a " + std::to_string(size * 8) + "-bit read of port " +
					 hex(port) + ", which this PC does not model");
		return port_access([&] { return pc_.port_read((uint16_t)port); });
	}

	void out(uint32_t port, int size, uint32_t value)
	{
		if (size != 1)
			throw ModelError("a " + std::to_string(size * 8) + "-bit write to port " +
					 hex(port) + ", which this PC does not model");
		port_access([&] {
			pc_.port_write((uint16_t)port, (uint8_t)value);
			return 0;
		});
	}

	void interrupt(uint32_t number)
	{
		int status = -1;
		hooked_instruction();
		if (number == 0x21) {
			try {
				status = on_pc([&] { return int21(e_, pc_); });
			} catch (const EndedByCtrlC &) {
				/* DOS raises INT 23h: the program's handler, or its own */
				through_vector(0x23);
				return;
			}
		} else if (number == 0x20) {
			on_pc([&] { pc_.dos_exit(); });
			status = 0;
		} else if (number < 256 && vector_of((uint8_t)number) != kIdleVector) {
			through_vector(number); /* a handler of the program's, or DOS's INT 23h */
			return;
		} else {
			throw ModelError("INT " + hex(number) + " at " + where() +
					 ", which this PC does not answer");
		}
		if (status >= 0) {
			outcome_.exit_status = status;
			ended_ = true;
			e_.stop();
		}
	}

	uint32_t vector_of(uint8_t number) const
	{
		return linear(e_.read_word(vector_address(number) + 2),
			      e_.read_word(vector_address(number)));
	}

	/* The interrupt taken through the vector table, once the CPU stops. */
	void through_vector(uint32_t number)
	{
		raise_ = (int)number;
		e_.stop();
	}

	/* An interrupt through its vector, returning to the instruction
	 * after the one that raised it. */
	void raise_interrupt(uint8_t number)
	{
		const uint16_t sp = (uint16_t)(e_.reg(UC_X86_REG_SP) - 6);
		const uint16_t ss = (uint16_t)e_.reg(UC_X86_REG_SS);
		const uint32_t flags = e_.reg(UC_X86_REG_EFLAGS);
		e_.write_word(linear(ss, sp + 4), (uint16_t)flags);
		e_.write_word(linear(ss, sp + 2), (uint16_t)e_.reg(UC_X86_REG_CS));
		e_.write_word(linear(ss, sp), (uint16_t)e_.reg(UC_X86_REG_IP));
		e_.set_reg(UC_X86_REG_SP, sp);
		e_.set_reg(UC_X86_REG_EFLAGS, flags & ~0x0300u); /* IF and TF clear */
		e_.set_reg(UC_X86_REG_CS, e_.read_word(vector_address(number) + 2));
		e_.set_reg(UC_X86_REG_EIP, e_.read_word(vector_address(number)));
	}

	static void on_block(uc_engine *, uint64_t address, uint32_t size, void *user)
	{
		Run *r = static_cast<Run *>(user);
		r->guarded([=] { r->block(address, size); });
	}
	static void on_break_end(uc_engine *, uint64_t, uint32_t, void *user)
	{
		Run *r = static_cast<Run *>(user);
		r->outcome_.ended_by_ctrl_c = true;
		r->ended_ = true;
		r->e_.stop();
	}
	static void on_interrupt(uc_engine *, uint32_t number, void *user)
	{
		Run *r = static_cast<Run *>(user);
		r->guarded([r, number] { r->interrupt(number); });
	}
	static uint32_t on_in(uc_engine *, uint32_t port, int size, void *user)
	{
		Run *r = static_cast<Run *>(user);
		uint32_t v = 0xFF;
		r->guarded([&] { v = r->in(port, size); });
		return v;
	}
	static void on_out(uc_engine *, uint32_t port, int size, uint32_t value, void *user)
	{
		Run *r = static_cast<Run *>(user);
		r->guarded([&] { r->out(port, size, value); });
	}

	Pc &pc_;
	Engine e_;
	const uint64_t instruction_, io_; /* costs, in fine steps */
	uint64_t fine_;			  /* the CPU's clock, in fine steps: the block's end */
	uint64_t block_start_ = 0;	  /* the block's start, moved by what came between */
	Blocks blocks_;
	const Block *block_ = nullptr;
	size_t next_hooked_ = 0; /* the block's hooked instructions reached so far */
	bool irq_waiting_ = false;
	int raise_ = -1; /* an interrupt to take through its vector */
	bool ended_ = false;
	std::exception_ptr error_;
	Outcome outcome_;
};

} // namespace

Outcome run_com(Pc &pc, const std::vector<uint8_t> &com, const Cpu &cpu)
{
	Run run(pc, cpu);
	return run.run(com);
}

} // namespace sim
