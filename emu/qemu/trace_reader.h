/*
 * QEMU's trace log, read one line at a time into what the program did
 * (trace.cpp tells how the stand-in's markers part its traffic from the
 * program's). For read_trace and the tests.
 */
#ifndef EMU_TRACE_READER_H
#define EMU_TRACE_READER_H

#include <cstdint>
#include <vector>

#include "qemu.h"

namespace emu {

class TraceReader
{
public:
	/* One line of the log, its LF or not; a line after the run's end
	 * changes nothing. */
	void feed(const char *line);
	/* The run has ended: the rest of the log is not the program's. */
	bool ended() const
	{
		return state_ == State::ended;
	}
	/* The trace, once the last line is in. */
	ProgramTrace finish();
	/* Room for the program's accesses in a log of this many bytes, made
	 * at once: a vector grown access by access would hold up to twice
	 * their size (untouched room costs no memory). */
	void expect_log_bytes(uint64_t bytes);

	/* One line, parsed: a port access or IRQ 0's level. */
	struct Line {
		bool irq0 = false; /* IRQ 0's level, not an access */
		int level = 0;
		uint64_t addr = 0;
		uint32_t value = 0;
		unsigned size = 0; /* bytes */
		bool write = false;
		uint64_t mr = 0; /* the device's memory region */
	};
	/* One line of the log into l: false if it is neither. */
	static bool parse(const char *line, Line &l);

private:
	enum class State { before, program, dos, bios, ended };

	void access(const Line &a);
	void irq0(int level);
	/* a marker byte: whether it is one where the run stands */
	bool marker(uint8_t m);
	/* an access that is no marker: the program's, or DOS's output */
	void plain(const Line &a);
	/* a byte access that is the next part of the program's last one */
	bool join(const Line &a);

	/* Each marker, when it and all its bytes have come. */
	void on_start();       /* A0 */
	void on_exit();	       /* A1 code */
	void on_resident();    /* A8 code */
	void on_clock();       /* A2 (the stand-in's latch) lo hi tlo thi */
	void on_break();       /* A3 n */
	void on_vector();      /* A4 n */
	void on_dos();	       /* B0 AH AL BL */
	void on_dos_end();     /* B1 */
	void on_bios();	       /* C0 */
	void on_bios_end();    /* C1 */
	void on_bios_wait();   /* C2 */
	void on_unsupported(); /* EE AH AL */
	void on_failed();      /* EF n */
	void on_writes();      /* A6: the stand-in stopped a program that writes without end */
	void on_dos_calls();   /* A7: and one that calls DOS without end */
	void on_cpu_fault();   /* A5 n IP CS */
	/* the run is over, ended as `how` */
	void end_run(End how);

	ProgramTrace out_;
	State state_ = State::before;
	uint8_t pending_ = 0;			/* the marker whose bytes come */
	std::vector<uint8_t> args_;		/* the bytes after a marker so far */
	void (TraceReader::*done_)() = nullptr; /* what takes them once all have come */
	size_t want_ = 0;			/* bytes still to come */
	int depth_ = 0;				/* of nested BIOS brackets */
	int level_ = -1;			/* IRQ 0's, unknown at first */
	Irq0Edges latch_edges_;			/* as the stand-in latched counter 0 */
	bool latched_ = false;
	bool keyed_ = false; /* the last access was a write of the key to port 0x80 */
	Line key_{};
	Line last_{};		    /* the program's last access */
	bool joinable_ = false;	    /* this line was the program's */
	bool was_joinable_ = false; /* the line before was */
};

} // namespace emu

#endif
