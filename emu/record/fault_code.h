/*
 * What a fault is about: one code each, with its key in the record, its
 * words for people, and whether it is about timing (a host that stalls an
 * emulator keeping the host's time can cause it).
 */
#ifndef RECORD_FAULT_CODE_H
#define RECORD_FAULT_CODE_H

#include <optional>
#include <ostream>
#include <string>

namespace verify {

enum class FaultCode {
	run,		       /* the run itself: the emulator or the verifier failed */
	exit_status,	       /* the exit status */
	int23_state,	       /* the Ctrl-C handler's state */
	dos_call,	       /* a DOS service the program has no business asking for */
	tone_frequency,	       /* the tone's frequency */
	tone_length,	       /* the tone's length */
	tone,		       /* the recorded sound */
	output,		       /* standard output */
	counter0_status,       /* counter 0's status line */
	counter2_status,       /* counter 2's status line */
	wait,		       /* the wait's length */
	speaker_off,	       /* the switch-off */
	line_end,	       /* a line's end */
	caption,	       /* a line's caption */
	digits,		       /* a line's digits */
	line_timing,	       /* when a line was written */
	readback,	       /* a read-back command */
	sequence,	       /* the order of the port accesses */
	access_size,	       /* an access's width */
	foreign_port,	       /* a port outside the program's */
	port_b_reads,	       /* how often port B was read */
	port_b_writes,	       /* how often port B was written */
	port_b_value,	       /* a byte written to port B */
	handle,		       /* the handle written to */
	control_word,	       /* a control word */
	startup,	       /* the start-up */
	count,		       /* counter 2's count */
	after_off,	       /* an access after the switch-off */
	wait_ports,	       /* a port access during the wait */
	dos_during_tone,       /* a DOS call while the tone sounds */
	run_length,	       /* the run's length */
	irq0_not_served,       /* IRQ 0 raised but not served: interrupts masked */
	vectors_left,	       /* interrupt vectors left changed at the exit */
	writes_without_end,    /* more written than any run needs: stopped there */
	cpu_fault,	       /* a CPU exception the program left unhandled */
	dos_calls_without_end, /* more DOS calls than any run needs: stopped there */
	latch_unread,	       /* a counter's latched status or count left unread */
	stayed_resident,       /* the program ended but kept its memory (INT 27h, 21h/31h) */
	accesses_without_end,  /* more port accesses than any run makes: stopped there */
	end_of_codes,	       /* not a code: new ones go above, each with its row */
};

/* The code as the record and the report write it: "wait". */
const char *fault_key(FaultCode c);
/* What it is about, in words: "the wait's length". */
const char *fault_words(FaultCode c);
/* Whether a stalled host can cause it. */
bool is_timing(FaultCode c);
/* The code of a key; none for a key no code has. */
std::optional<FaultCode> fault_from_key(const std::string &key);

/* For test messages: the key. */
std::ostream &operator<<(std::ostream &o, FaultCode c);

} // namespace verify

#endif
