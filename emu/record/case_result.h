/*
 * What the verifier makes of one case's run: its faults, figures, the
 * events of its timeline and its attempts. No emulator in it: the judge
 * fills it, the record writes it, the page and the tests read it.
 */
#ifndef RECORD_CASE_RESULT_H
#define RECORD_CASE_RESULT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fault_code.h"

namespace verify {

struct Fault {
	FaultCode code;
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
	end_of_figs, /* not a figure: new ones go above, each with its row */
};
const char *fig_key(Fig f);
const char *fig_unit(Fig f);
/* The figure of a key; none for a key no figure has. */
std::optional<Fig> fig_from_key(const std::string &key);

struct Figure {
	Fig fig;
	double value;
};

/* What a case's run makes of the program: it holds, it fails, or the run
 * could not judge it (the emulator failed, or the host stalled it). */
enum class Verdict { holds, fails, could_not_judge };
/* "holds", "fails", "could_not_judge": the record's words. */
const char *verdict_name(Verdict v);
std::optional<Verdict> verdict_from_name(const std::string &name);

/* The emulated PCs. */
enum class Emulator { none, qemu, dosbox, bochs };
const char *emulator_name(Emulator e); /* "QEMU", "DOSBox", "Bochs" */

/* What an event is: a port access, a DOS call, or a mark of the run's phases. */
enum class EventKind { port, dos, mark };
const char *event_kind_name(EventKind k); /* "port", "dos", "mark" */
std::optional<EventKind> event_kind_from_name(const std::string &name);

/* One thing the program did, on the guest's clock. */
struct Event {
	int64_t us; /* from the program's start */
	EventKind kind = EventKind::mark;
	int port = -1;	     /* for a port access */
	int value = -1;	     /* the byte written or read, for a port access */
	bool write = false;  /* for a port access */
	int ah = -1;	     /* for a DOS call: the service asked for */
	int64_t us_end = -1; /* for a DOS call: when DOS returned */
	std::string bytes;   /* for a DOS call AH=40h: the bytes handed to DOS */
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
	bool has(FaultCode code) const;
	const Figure *figure(Fig f) const; /* nullptr if none */
	void set(Fig f, double value);
};

} // namespace verify

#endif
