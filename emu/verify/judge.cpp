/*
 * The run, as the program must perform it, in time order:
 *
 *   start-up  reads of counter 0 only (latch or read-back commands and
 *             reads of port 0x40), and DOS's start-up services;
 *   tone on   0xB6 to 0x43, 0x7B and 0x05 to 0x42, one read of 0x61 (B),
 *             B | 0x03 to 0x61;
 *   report    per counter N: read-back 0xE2/0xE4/0xE8 to 0x43, one read
 *             of 0x40 + N; on a console its line is written right then;
 *   wait      4000 ms touching nothing but reads of counter 0;
 *   tone off  B & 0xFC to 0x61;
 *   exit      into a file the three lines now, then return code 0.
 */
#include <cmath>
#include <cstdio>
#include <optional>

#include "cp866.h"
#include "guest_clock.h"
#include "hw/pit.h"
#include "judge_run.h"
#include "tone.h"
#include "words.h"

namespace verify {

namespace {

/* "Слово состояния канала " in code page 866 */
const char caption[] = "\x91\xab\xae\xa2\xae\x20\xe1\xae\xe1\xe2\xae\xef\xad\xa8\xef\x20"
		       "\xaa\xa0\xad\xa0\xab\xa0\x20";

std::string binary(unsigned v)
{
	std::string s;

	do
		s.insert(s.begin(), (char)('0' + (v & 1)));
	while (v >>= 1);
	return s;
}

/* How the run ended; true when by an exit, and the phases can be judged. */
bool judge_end(Run &run, const std::string &never_ended)
{
	const emu::ProgramTrace &tr = run.tr;

	switch (tr.end) {
	case emu::End::exit:
		return true;
	case emu::End::resident: /* ended all the same: the rest is judged */
		run.fault(FaultCode::stayed_resident, stayed_resident_text());
		return true;
	case emu::End::none:
		run.fault(FaultCode::run, never_ended);
		return false;
	case emu::End::standin_failed:
		run.fault(FaultCode::run,
			  std::string("the DOS stand-in could not load the program: ") +
			      (tr.standin_error == 1   ? "its own sectors did not read"
			       : tr.standin_error == 2 ? "its config sector is not there"
						       : "the program's sectors did not read"));
		return false;
	case emu::End::ctrl_c:
		run.fault(FaultCode::exit_status, "the program was ended by Ctrl-C");
		if (tr.int23_changed_state)
			run.fault(FaultCode::int23_state,
				  "the program's Ctrl-C handler handed on the "
				  "registers, flags or stack not as DOS gave them");
		return false;
	case emu::End::cpu_fault:
		run.fault(
		    FaultCode::cpu_fault,
		    cpu_fault_text(tr.cpu_fault_vector, hex(tr.cpu_fault_cs, 4).substr(2) + ":" +
							    hex(tr.cpu_fault_ip, 4).substr(2)));
		return false;
	case emu::End::dos_calls_without_end:
		run.fault(FaultCode::dos_calls_without_end, dos_calls_without_end_text());
		return false;
	case emu::End::writes_without_end:
		run.fault(FaultCode::writes_without_end, writes_without_end_text());
		return false;
	case emu::End::accesses_without_end:
		run.fault(FaultCode::accesses_without_end, accesses_without_end_text());
		return false;
	case emu::End::unsupported:
		run.fault(
		    FaultCode::dos_call,
		    "the program asked DOS for INT 21h AX=" + hex(tr.unsupported_ax, 4).substr(2) +
			"h, which it has no need of; the run stops there");
		return false;
	}
	return false;
}

/* The program ended with a return code: an exit, or staying resident. */
bool ended(const emu::ProgramTrace &tr)
{
	return tr.end == emu::End::exit || tr.end == emu::End::resident;
}

/* Everything the trace alone can tell. */
CaseResult judge_program(const emu::QemuCase &c, const emu::ProgramTrace &tr,
			 const std::string &never_ended)
{
	CaseResult r;
	Run run(c, tr, r);

	for (const emu::DosCall &d : tr.dos)
		if (d.ah == 0x40 && d.bl == 1) {
			r.output += d.out;
			/* each short write lost its line end: show what each one took */
			if (run.short_writes)
				r.lines.push_back(utf8_lines(d.out).empty() ? ""
									    : utf8_lines(d.out)[0]);
		}
	if (!run.short_writes)
		r.lines = utf8_lines(r.output);
	r.exit_status = ended(tr) ? tr.code : -1;
	r.ran = tr.end != emu::End::none;
	if (judge_end(run, never_ended)) {
		judge_ports(run);
		if (judge_startup(run) && judge_tone_on(run) && judge_report(run) &&
		    judge_wait(run))
			judge_tone_off(run);
		else
			judge_after_lost(run);
		judge_exit(run);
		judge_latches(run);
		judge_irq0_served(run);
	}
	build_timeline(run);
	return r;
}

/* The speaker's recording: one tone of 850.45 Hz, as long as the speaker
 * was on (where the trace tells that). */
void judge_sound(const emu::Sound &sound, std::optional<double> speaker_on_ms, CaseResult &r)
{
	const emu::Tone *one = the_tone(sound, r);
	if (!one)
		return;
	const emu::Tone &t = *one;
	if (std::fabs(t.hz - tone_hz) > tone_tolerance_hz)
		r.faults.push_back({FaultCode::tone_frequency,
				    "the tone measured " + fixed(t.hz, 2) + " Hz, not " +
					fixed(tone_hz, 2) + " Hz within " +
					fixed(tone_tolerance_hz, 1) + " Hz"});
	if (!speaker_on_ms)
		return;
	/* the audio timer quantises starts and ends to about 10 ms */
	if (std::fabs(t.ms - *speaker_on_ms) > 30)
		r.faults.push_back({FaultCode::tone_length, "the tone lasted " + fixed(t.ms, 1) +
								" ms, but the speaker was on for " +
								fixed(*speaker_on_ms, 1) + " ms"});
}

} // namespace

const emu::Tone *the_tone(const emu::Sound &sound, CaseResult &r)
{
	if (!sound.read) {
		r.faults.push_back({FaultCode::tone, "no sound was recorded: " + sound.error});
		return nullptr;
	}
	if (sound.tones.size() != 1) {
		r.faults.push_back({FaultCode::tone, "the speaker played " +
							 std::to_string(sound.tones.size()) +
							 " tones, not one"});
		return nullptr;
	}
	r.set(Fig::tone_hz, sound.tones[0].hz);
	r.set(Fig::tone_ms, sound.tones[0].ms);
	return &sound.tones[0];
}

std::vector<std::string> split_lines(const std::string &out)
{
	std::vector<std::string> lines;
	size_t at = 0;

	while (at < out.size()) {
		size_t nl = out.find('\n', at);
		size_t end = nl == std::string::npos ? out.size() : nl + 1;

		lines.push_back(out.substr(at, end - at));
		at = end;
	}
	return lines;
}

std::vector<std::string> utf8_lines(const std::string &out)
{
	std::vector<std::string> lines;

	for (const std::string &l : split_lines(out)) {
		std::string u = emu::cp866_to_utf8(l);

		while (!u.empty() && (u.back() == '\n' || u.back() == '\r'))
			u.pop_back();
		lines.push_back(u);
	}
	return lines;
}

std::string fixed(double v, int decimals)
{
	char b[32];

	std::snprintf(b, sizeof(b), "%.*f", decimals, v);
	return b;
}

std::string writes_without_end_text()
{
	return "the program wrote more than " + std::to_string(emu::writes_limit()) +
	       " bytes in all: it writes without end (its run was stopped there)";
}

std::string stayed_resident_text()
{
	return "the program ended by staying resident (INT 27h or INT 21h AH=31h), keeping "
	       "its memory: it must end and free it (INT 21h AH=4Ch)";
}

std::string accesses_without_end_text()
{
	return "the program made more port accesses than any run makes: QEMU's trace of "
	       "them passed " +
	       std::to_string(emu::trace_limit_bytes() >> 20) +
	       " MB, a sound run's 4.5 s at 1.7 million accesses a second (its run was "
	       "stopped there)";
}

std::string dos_calls_without_end_text()
{
	return "the program made more than " + std::to_string(emu::dos_calls_limit()) +
	       " DOS calls: it calls DOS without end (its run was stopped there)";
}

std::string cpu_fault_text(uint8_t vector, const std::string &at)
{
	return std::string("the CPU met ") + emu::cpu_fault_words(vector) + " (INT " +
	       hex(vector).substr(2) + "h)" + (at.empty() ? "" : " at " + at) +
	       ", which the program left unhandled: the PC would run it again for ever (its "
	       "run was stopped there)";
}

std::string line_head(int counter)
{
	return std::string(caption) + (char)('0' + counter) + ": ";
}

std::string expected_line(int counter, uint8_t status)
{
	return line_head(counter) + binary(status) + "\r\n";
}

CaseResult judge_trace(const emu::QemuCase &c, const emu::ProgramTrace &trace)
{
	return judge_program(c, trace, "the program never ended");
}

void take_qemu_run(const emu::QemuCase &c, const emu::QemuRun &run, CaseResult &r)
{
	r.emulator = Emulator::qemu;
	r.seconds = run.seconds;
	r.wav = run.wav.string();
	if (c.writes != emu::QemuCase::Writes::short_by_one)
		r.lines = utf8_lines(run.console);
	r.output = run.console;
}

CaseResult judge_qemu(const emu::QemuCase &c, emu::QemuRun run, const emu::Sound &sound)
{
	set_guest_times(c, run.trace);
	const emu::ProgramTrace &tr = run.trace;
	CaseResult r =
	    judge_program(c, tr, run.error.empty() ? "the program never ended" : run.error);

	r.ran = run.ran || tr.end != emu::End::none;
	const bool same_output = r.output == run.console;
	take_qemu_run(c, run, r);
	if (run.stopped_us >= 0) /* the hang's fault at the moment it was stopped */
		for (Fault &f : r.faults)
			if (f.code == FaultCode::run && f.us < 0)
				f.us = run.stopped_us;
	if (!ended(tr))
		return r;
	if (run.debug_exit && run.qemu_status != ((tr.code << 1 | 1) & 0xff))
		r.faults.push_back(
		    {FaultCode::run, "QEMU ended with status " + std::to_string(run.qemu_status) +
					 ", not the debug-exit status for return code " +
					 std::to_string(tr.code)});
	if (!same_output)
		r.faults.push_back({FaultCode::run,
				    "the debug console and the trace disagree on standard output"});
	/* by value: the tone's figures, added first, may move the others */
	const Figure *on = r.figure(Fig::speaker_on_ms);
	judge_sound(sound, on ? std::optional<double>(on->value) : std::nullopt, r);
	return r;
}

void judge_lines(const std::string &output, CaseResult &r)
{
	r.lines = utf8_lines(output);
	r.output = output;
	std::vector<std::string> lines = split_lines(output);
	if (lines.size() != 3) {
		r.faults.push_back(
		    {FaultCode::output, "standard output holds " +
					    emu::count_of((long long)lines.size(), "line") +
					    ", not the three of the report"});
	}
	for (size_t n = 0; n < lines.size() && n < 3; n++) {
		const std::string &l = lines[n];
		std::string head = line_head((int)n);
		std::string digits = l.size() >= head.size() + 2
					 ? l.substr(head.size(), l.size() - head.size() - 2)
					 : "";
		unsigned v = 0;
		bool ok = l.compare(0, head.size(), head) == 0 && l.size() >= 2 &&
			  l.compare(l.size() - 2, 2, "\r\n") == 0 && !digits.empty() &&
			  digits.size() <= 8 && (digits == "0" || digits[0] == '1');
		for (char ch : digits) {
			ok = ok && (ch == '0' || ch == '1');
			v = v << 1 | (ch == '1');
		}
		if (!ok) {
			r.faults.push_back(
			    {FaultCode::output, "line " + std::to_string(n + 1) +
						    " is not counter " + std::to_string(n) +
						    "'s caption, a base-2 byte and CR LF"});
			continue;
		}
		r.status.push_back((int)v);
		if (n == 2 && !status_shows_tone_mode(v))
			r.faults.push_back({FaultCode::counter2_status,
					    "counter 2's status " + hex(v) +
						" does not show mode 3, low byte then high "
						"byte, binary"});
	}
}

CaseResult judge_dosbox(const emu::DosboxRun &run)
{
	CaseResult r;

	r.emulator = Emulator::dosbox;
	r.marks.start_us = -1; /* no trace of its own */
	r.ran = run.ran;
	r.seconds = run.seconds;
	r.exit_status = run.exit_status;
	r.lines = utf8_lines(run.output);
	r.output = run.output;
	/* stopped while the program ran: its fault, a hang's of timing, as
	 * a host that stalls DOSBox makes a run longer */
	if (run.writes_without_end || run.hung) {
		r.ran = true;
		r.faults.push_back(
		    run.writes_without_end
			? Fault{FaultCode::writes_without_end, writes_without_end_text()}
			: Fault{FaultCode::run_length, run.error});
		return r;
	}
	if (!run.ran) {
		r.faults.push_back({FaultCode::run, run.error});
		return r;
	}
	if (run.resident)
		r.faults.push_back({FaultCode::stayed_resident,
				    stayed_resident_text() + " (DOS kept " +
					std::to_string(run.kept_bytes) + " bytes of it)"});
	judge_lines(run.output, r);
	/* DOSBox keeps time by the host's clock: the wait alone takes 4 s */
	if (run.seconds < 3.95)
		r.faults.push_back({FaultCode::wait, "DOSBox's whole run, its own start and end "
						     "among it, took only " +
							 fixed(run.seconds, 2) +
							 " s; the program's wait alone is 4 s"});
	if (run.exit_status != 0)
		r.faults.push_back({FaultCode::exit_status, "the exit status (ERRORLEVEL) was " +
								std::to_string(run.exit_status) +
								", not 0"});
	return r;
}

} // namespace verify
