/*
 * A simulated PC/AT: an 8254, port B, IRQ 0 and the BIOS tick, and the few
 * DOS services a .COM like ours asks for, on a virtual clock. Every port
 * access and every write to standard output is recorded with its time.
 *
 * Two things run programs on it. The host build (sim/host/) runs the
 * program and the runtime compiled for the host: run() and call(), with
 * the clock advanced by in(), out() and the DOS calls. The CPU (sim/cpu/)
 * runs a .COM's own bytes and keeps the clock itself (port_read,
 * port_write, advance, take_irq).
 */
#ifndef SIM_PC_H
#define SIM_PC_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../hw/pit.h"
#include "pit8254.h"

namespace sim {

constexpr double kClockHz = PIT_HZ; /* the 8254's input clock */

struct PortAccess {
	uint64_t time; /* input clocks since power-on */
	bool out;      /* a write (OUT), else a read (IN) */
	uint16_t port;
	uint8_t value;
};

struct StdoutWrite {
	uint64_t time;
	size_t accesses_before; /* port accesses made before this write */
	std::string bytes;	/* what the program handed to DOS */
	size_t taken;		/* how many of them DOS took */
};

struct Config {
	/* What the BIOS left in counter 0: mode 3 (IBM-style, DOSBox) or mode 2 (QEMU). */
	enum class Bios { Ibm, Qemu } bios = Bios::Ibm;
	/* Counter 0's count, 1..65536: 65536 as the BIOS sets it, less where a
	 * game or a TSR left the timer fast. */
	uint32_t counter0_count = 65536;
	/* Clocks from counter 0's last reload (its OUT's last rise) to the
	 * program's start, 0 .. count - 1: where in its period boot left it.
	 * Below 0: where a boot of 123457 clocks left it. */
	int64_t counter0_phase = -1;
	/* How the 8254 counts an odd count in mode 3 (see OddSquare). */
	OddSquare odd_square = OddSquare::DataSheet;
	/* What the BIOS tick count at 0040:006C does on IRQ 0 (counter 0's
	 * OUT rising): one per interrupt (the BIOS handler on every one, as
	 * the BIOS itself or a crashed game leaves it); one per 65536 input
	 * clocks (a TSR that chains the BIOS clock at its usual rate); never
	 * (IRQ 0 masked). */
	enum class Tick { EveryIrq, Chained, Masked } tick = Tick::EveryIrq;
	/* The tick count at power-on (its low word wraps soon after). */
	uint32_t ticks = 0x0001FFF0;
	/* Standard output is the console (a character device) or a file. */
	bool console = true;
	/* Port B's writable bits (0-3) before the run. */
	uint8_t portb = 0x00;
	/* Bytes port B returns for its first reads, in order; later reads see the model. */
	std::vector<uint8_t> portb_reads;
	/* Bytes the device takes in all before it is full; -1: no limit. */
	long device_room = -1;
	/* Every write to standard output fails. */
	bool write_fails = false;
	/* The heap's memory; 0: calloc finds no room. */
	size_t heap_bytes = 4096;
	/* Ctrl-C pressed at this virtual time (clocks); DOS notices it on a console
	 * write, or on any call with BREAK ON. */
	int64_t ctrl_c_at = -1;
	bool break_on = false;
	/* Virtual time one port access, and one DOS call, takes. */
	uint64_t clocks_per_access = 2;
	uint64_t clocks_per_dos_call = 60;
	/* Up to this many clocks more, chosen afresh for each port access. */
	uint32_t access_jitter = 0;
	/* The IRQ 0 handler's time, taken from the program at each interrupt
	 * (not when IRQ 0 is masked). */
	uint64_t clocks_per_irq = 0;
	/* The program held up once (say by a TSR or SMM): the first port
	 * access at or after stall_at (clocks since power-on) comes
	 * stall_clocks later. */
	int64_t stall_at = -1;
	uint64_t stall_clocks = 0;
	/* The program held up this long each time it has read out a latched
	 * count of counter 0, both bytes (something that takes the CPU
	 * between a wait's polls): polls spaced that far apart; 0: never. */
	uint64_t poll_hold = 0;
	/* A run still going at this time (clocks since power-on) is stopped
	 * with a ModelError; 0: no limit. */
	uint64_t time_limit = 0;
};

struct Outcome {
	int exit_status = -1;
	bool ended_by_ctrl_c = false;
	uint64_t instructions = 0; /* what the CPU executed (sim/cpu/); 0 on the host build */
};

/* DOS ends the program on Ctrl-C: thrown out of the DOS call that noticed
 * it. The program's INT 23h handler, if it set one, is still to run. */
struct EndedByCtrlC {
	bool handler_set;
};

class Pc
{
public:
	explicit Pc(const Config &config = {});
	~Pc();
	Pc(const Pc &) = delete;
	Pc &operator=(const Pc &) = delete;

	/* The host build's (sim/host/, library sim): start-up, main, flush
	 * and exit, one run of the program; a piece of the program (or of
	 * the runtime) run on this PC. */
	Outcome run();
	void call(const std::function<void()> &fn);

	/* What the program and the runtime reach through the bottom layer. A
	 * port access takes its time here, and an IRQ 0 raised during one
	 * is served after the next. */
	uint8_t in(uint16_t port);
	void out(uint16_t port, uint8_t value);
	int dos_write(uint16_t handle, const char *buf, uint16_t len);
	uint16_t dos_devinfo(uint16_t handle);
	void dos_hook_break();
	void dos_exit(); /* INT 21h AH=4Ch: the call's time */
	char *heap_base();
	char *heap_limit();
	uint16_t bios_ticks() const; /* low word of the dword at 0040:006C */
	uint32_t ticks() const;	     /* the whole dword */

	/* For a CPU that keeps the clock itself. A port access at now(), its
	 * time the caller's (a due stall comes first); one DOS call's time,
	 * where DOS may notice Ctrl-C; the clock moved on. */
	uint8_t port_read(uint16_t port);
	void port_write(uint16_t port, uint8_t value);
	void dos_call(bool console_io);
	bool break_on() const; /* DOS's BREAK setting (INT 21h AH=33h) */
	void set_break_on(bool on);
	void advance(uint64_t clocks);
	/* IRQ 0 left to the CPU: from now on each rise of counter 0's OUT
	 * waits until take_irq serves it, at an instruction boundary with
	 * interrupts enabled. take_irq: whether one was waiting (the tick
	 * count has then moved as the Tick setting says; the caller charges
	 * the handler's time). Never one with IRQ 0 masked. */
	void irqs_by_cpu();
	bool irq_waiting() const;
	bool take_irq();
	const Config &config() const;

	const std::vector<PortAccess> &trace() const;
	const std::vector<StdoutWrite> &writes() const;
	std::string output() const;    /* every byte the device took */
	bool speaker_sounding() const; /* gate of counter 2 and speaker enable both on */
	uint64_t now() const;
	Pit8254 &pit();

private:
	void stall_if_due();
	void access_done();
	void tick(uint64_t irqs);

	Config config_;
	Pit8254 pit_;
	uint8_t portb_;
	size_t portb_reads_ = 0;
	uint64_t now_ = 0;
	uint64_t irqs_ = 0;    /* counter 0's OUT rises taken so far */
	uint32_t ticks_;       /* the BIOS tick count */
	uint32_t chained_ = 0; /* a chaining TSR's clocks not yet a tick */
	uint32_t jitter_seed_ = 1;
	uint64_t raised_ = 0;	/* IRQ 0s raised during the current port access */
	uint64_t due_ = 0;	/* those of the access before, served after this one */
	bool by_cpu_ = false;	/* IRQ 0 served by a CPU: take_irq */
	uint64_t waiting_ = 0;	/* for the CPU: IRQ 0s raised, not yet taken */
	int latched_bytes_ = 0; /* of a counter-latch of counter 0, still to read */
	bool break_hooked_ = false;
	long room_;
	std::vector<char> heap_;
	std::vector<PortAccess> trace_;
	std::vector<StdoutWrite> writes_;
};

} // namespace sim

#endif
