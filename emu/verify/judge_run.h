/*
 * What the judge's phases share while they walk one run's trace: the
 * case, the trace, where each phase found its accesses, and the result
 * they add their faults and figures to. For the judge's own files only.
 */
#ifndef VERIFY_JUDGE_RUN_H
#define VERIFY_JUDGE_RUN_H

#include <string>
#include <vector>

#include "judge.h"

namespace verify {

struct Run {
	Run(const emu::QemuCase &qemu_case, const emu::ProgramTrace &trace, CaseResult &result)
	    : c(qemu_case), tr(trace), p(trace.ports), r(result),
	      short_writes(qemu_case.writes == emu::QemuCase::Writes::short_by_one)
	{
	}

	const emu::QemuCase &c;
	const emu::ProgramTrace &tr;
	const std::vector<emu::PortAccess> &p;
	CaseResult &r;
	const bool short_writes;

	/* indices into p, found phase by phase; npos where not (yet) found */
	static constexpr size_t npos = (size_t)-1;
	size_t on_at = npos;			/* counter 2's control word */
	size_t next = 0;			/* the next access the sequence expects */
	size_t read_at[3] = {npos, npos, npos}; /* the status reads */
	size_t off_at = npos;			/* the switch-off */
	uint8_t port_b = 0;			/* the byte read from port B */
	const emu::PortAccess *on = nullptr, *off = nullptr;
	int64_t report_end = -1;
	std::vector<std::string> want; /* the three lines, from the status bytes */
	bool lost = false;	       /* the sequence broke: later phases can't be told */

	/* at: the access the fault is about, if it is about one */
	void fault(FaultCode code, const std::string &text, const emu::PortAccess *at = nullptr)
	{
		for (const Fault &f : r.faults)
			if (f.code == code && f.text == text)
				return; /* each fault once */
		r.faults.push_back({code, text, at ? at->us : -1});
	}
	void figure(Fig f, double v)
	{
		r.set(f, v);
	}
	/* The next access if it is to `port` in this direction; else a sequence fault. */
	const emu::PortAccess *expect(uint16_t port, bool write, const std::string &what);
};

/* "a write of 0x.. to port 0x.." / "a read of port 0x.." */
std::string describe(const emu::PortAccess &a);
/* A counter-latch or read-back command for counter 0 alone, or a read of it. */
bool reads_counter0(const emu::PortAccess &a);
/* A status byte that shows counter 2 as the tone needs it: low then high
 * byte, mode 3, binary (110110 in its low six bits). */
bool status_shows_tone_mode(unsigned status);
/* Standard output split after each LF, and as UTF-8 lines without ends. */
std::vector<std::string> split_lines(const std::string &out);
std::vector<std::string> utf8_lines(const std::string &out);

/* The phases, in the order the program performs them. Each returns false
 * when the run cannot be followed further. */
bool judge_startup(Run &run);
bool judge_tone_on(Run &run);
bool judge_report(Run &run);
bool judge_wait(Run &run);
void judge_tone_off(Run &run);
/* No DOS call but writes between the tone's start and the switch-off. */
void judge_dos_during_tone(Run &run);
/* Where the sequence broke: what can still be told without it (the output
 * by its form, the speaker's time from port B's writes, DOS calls while
 * it sounded). */
void judge_after_lost(Run &run);
/* Output into a file only after the switch-off, where that was found; the
 * exit status always. */
void judge_exit(Run &run);
/* IRQ 0 served as raised over the whole run: the BIOS tick, as the
 * stand-in reads it at the start and at each DOS call, moves with its
 * raises (interrupts masked, or IRQ 0 hooked away from the BIOS, stop it). */
void judge_irq0_served(Run &run);
/* Accesses judged over the whole run: ports, widths, port B's count. */
void judge_ports(Run &run);
/* The 8254's latches: none left unread at the exit, and no read in the
 * wait that took a status latched before the count it asked for. */
void judge_latches(Run &run);

/* The structured timeline of what the run did, from what the phases found. */
void build_timeline(const Run &run);

} // namespace verify

#endif
