/*
 * Judges one run of a PITDEMO-like program against what it must do,
 * from the outside: its port accesses, DOS calls, output, exit status
 * and sound. Nothing here knows how the program is written.
 */
#ifndef VERIFY_JUDGE_H
#define VERIFY_JUDGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "dosbox.h"
#include "qemu.h"
#include "wav.h"

namespace verify {

struct Fault {
	std::string code; /* short and stable, for tests and the JSON */
	std::string text; /* in plain words */
	int64_t us = -1;  /* the access it is about, on the trace's clock; -1: none */
};

/* The figures a run gives; fig_key and fig_unit name each for the record. */
enum class Fig {
	wait_ms,		 /* the wait, by the guest's clock */
	report_ms,		 /* from the tone on to the report's end */
	speaker_on_ms,		 /* from the tone on to the switch-off */
	counter0_mode,		 /* as the program read it */
	counter0_reads,		 /* the wait's polls */
	counter0_longest_gap_ms, /* between two of them */
	counter0_period_ms,	 /* the case's reload */
	irq0_in_wait,		 /* IRQ 0's interrupts during the wait */
	irq0_handler_ms,	 /* what each one cost the poll it fell in */
	poll_ms,		 /* the wait's usual poll interval */
	wait_late_bound_ms,	 /* how late the wait may be */
	tone_hz,		 /* the recording's tone */
	tone_ms,
	baseline_s, /* DOSBox: a program that exits at once */
	baseline_spread_s,
	run_length_s,
	reruns_after_host_stall,
};
const char *fig_key(Fig f);
const char *fig_unit(Fig f);

struct Figure {
	Fig fig;
	double value;
};

/* What a case's run makes of the program: it holds, it fails, or the run
 * could not judge it (the emulator failed, or the host stalled it). */
enum class Verdict { holds, fails, could_not_judge };

/* The emulated PCs. */
enum class Emulator { none, qemu, dosbox, bochs };
const char *emulator_name(Emulator e); /* "QEMU", "DOSBox", "Bochs" */

/* One thing the program did, on the guest's clock. */
struct Event {
	int64_t us;	     /* from the program's start */
	std::string kind;    /* "port", "dos" or "mark" */
	int port = -1;	     /* for "port" */
	int value = -1;	     /* the byte written or read, for "port" */
	bool write = false;  /* for "port" */
	int ah = -1;	     /* for "dos": the service asked for */
	int64_t us_end = -1; /* for "dos": when DOS returned */
	std::string bytes;   /* for "dos" AH=40h: the bytes handed to DOS */
	std::string meaning; /* in words */
};

/* The wait's reads of counter 0, summarised. */
struct Polls {
	int64_t count = 0, first_us = -1, last_us = -1, longest_gap_us = 0;
	int64_t bucket_us = 0;	      /* width of one bucket */
	std::vector<int64_t> buckets; /* polls per bucket from first_us */
};

/* When the run's phases began; -1 where one did not happen. */
struct Marks {
	int64_t start_us = 0, tone_on_us = -1, report_end_us = -1, tone_off_us = -1, exit_us = -1;
};

/* One run of a case; a case whose timing the host spoiled runs again. */
struct Attempt {
	double seconds = 0;
	Verdict verdict = Verdict::could_not_judge;
	std::string reason; /* why it was run again; empty for the last */
};

struct CaseResult {
	std::string name;
	Emulator emulator = Emulator::none;
	std::string setting; /* what the case sets up, in words */
	bool ran = false;
	double seconds = 0;
	int exit_status = -1;
	std::vector<std::string> lines; /* the output, in UTF-8 */
	std::string output;		/* its bytes */
	std::vector<Event> events;	/* port accesses but the wait's polls, DOS calls, marks */
	size_t events_left_out = 0;	/* in the middle of a long run, not in events */
	Polls polls;
	Marks marks;
	std::string dir; /* where the case's files are */
	std::vector<Attempt> attempts;
	std::vector<int> status; /* status bytes read from counters 0-2 */
	std::vector<Figure> figures;
	std::vector<Fault> faults;
	std::string wav;

	bool ok() const
	{
		return ran && faults.empty();
	}
	bool has(const std::string &code) const;
	const Figure *figure(Fig f) const; /* nullptr if none */
	void set(Fig f, double value);
};

/* The start of counter N's line: its caption in code page 866, N and ": ". */
std::string line_head(int counter);
/* The line for a counter's status byte, as it must leave the program. */
std::string expected_line(int counter, uint8_t status);

/* Numbers as the report shows them: 0x and at least `digits` hex digits;
 * a fixed count of decimals. */
std::string hex(unsigned v, int digits = 2);
std::string fixed(double v, int decimals);

/* One run from its trace alone (port accesses with times, DOS calls and
 * what they wrote), in the setting of `c`: what a simulated PC also gives.
 * The emulator, time and sound are the caller's to fill and judge. */
/* The one tone of a recording, its frequency and length added as figures;
 * nullptr, with the fault, when there is no recording or not one tone. */
const emu::Tone *the_tone(const emu::Sound &sound, CaseResult &r);

CaseResult judge_trace(const emu::QemuCase &c, const emu::ProgramTrace &trace);
/* A run on QEMU: its trace, timed by the guest's clock (guest_clock.h), and
 * QEMU's status, debug console and sound. */
CaseResult judge_qemu(const emu::QemuCase &c, emu::QemuRun run, const emu::Sound &sound);
CaseResult judge_dosbox(const emu::DosboxRun &run);
/* Standard output as a PC without a trace shows it (DOSBox, Bochs): three
 * lines, each counter's caption, a base-2 byte and CR LF, counter 2 in
 * mode 3; the status bytes they show go to r.status. */
void judge_lines(const std::string &output, CaseResult &r);

} // namespace verify

#endif
