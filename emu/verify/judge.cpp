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
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "cp866.h"
#include "judge.h"

namespace verify {

namespace {

using emu::PortAccess;

const double pit_hz = 1193180;
const double tone_hz = 1193180.0 / 1403;
const uint8_t readback[3] = {0xe2, 0xe4, 0xe8};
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

std::string describe(const PortAccess &a)
{
	return a.write ? "a write of " + hex(a.value) + " to port " + hex(a.port)
		       : "a read of port " + hex(a.port);
}

/* A command to port 0x43 that only latches counter 0 for reading. */
bool reads_counter0(const PortAccess &a)
{
	if (!a.write)
		return a.port == 0x40;
	if (a.port != 0x43)
		return false;
	if ((a.value & 0xf0) == 0x00) /* counter-latch command */
		return true;
	return (a.value & 0xc0) == 0xc0 && (a.value & 0x0e) == 0x02;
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

/* Say how the output differs from the lines it must be. */
void judge_output(const std::string &got, const std::vector<std::string> &want, CaseResult &r)
{
	std::string all;

	for (const std::string &w : want)
		all += w;
	if (got == all)
		return;
	std::vector<std::string> lines = split_lines(got);
	auto no_cr = [](std::string s) {
		s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
		return s;
	};
	if (no_cr(got) == no_cr(all)) {
		for (size_t i = 0; i < lines.size(); i++) {
			const std::string &l = lines[i];
			if (l.size() < 2 || l.compare(l.size() - 2, 2, "\r\n")) {
				r.faults.push_back(
				    {"line_end", "line " + std::to_string(i + 1) +
						     " does not end in CR LF (0D 0A)"});
				return;
			}
		}
		r.faults.push_back({"line_end", "the line ends hold stray CR bytes"});
		return;
	}
	if (lines.size() != want.size()) {
		r.faults.push_back({"output", "standard output holds " +
						  std::to_string(lines.size()) +
						  " lines, not the three of the report"});
		return;
	}
	for (size_t i = 0; i < want.size(); i++) {
		const std::string &l = lines[i], &w = want[i];

		if (l == w)
			continue;
		const size_t head = line_head((int)i).size();

		if (l.compare(0, head, w, 0, head)) {
			r.faults.push_back({"caption", "line " + std::to_string(i + 1) +
							   " does not start with counter " +
							   std::to_string(i) +
							   "'s caption in code page 866"});
		} else {
			std::string digits = no_cr(l.substr(head));
			if (!digits.empty() && digits.back() == '\n')
				digits.pop_back();
			std::string must = w.substr(head, w.size() - head - 2);
			r.faults.push_back(
			    {"digits", "line " + std::to_string(i + 1) + " shows \"" +
					   emu::cp866_to_utf8(digits) + "\", but counter " +
					   std::to_string(i) + "'s status byte read was " +
					   hex((unsigned)r.status[i]) + ", that is " + must});
		}
	}
}

/* Counter 0's counts as the program read them: the 8254's output latches. */
struct Count {
	size_t index;
	int64_t us;
	unsigned value;
};

std::vector<Count> counts_of_counter0(const std::vector<PortAccess> &ports)
{
	std::vector<Count> counts;
	bool status = false, latched = false, msb = false;
	unsigned lsb = 0;

	for (size_t i = 0; i < ports.size(); i++) {
		const PortAccess &a = ports[i];

		if (a.write && a.port == 0x43) {
			if ((a.value & 0xf0) == 0x00) {
				latched = true;
			} else if ((a.value & 0xc0) == 0xc0 && (a.value & 0x02)) {
				if (!(a.value & 0x20))
					latched = true;
				if (!(a.value & 0x10))
					status = true;
			} else if ((a.value & 0xc0) == 0x00) {
				latched = status = msb = false; /* a new control word */
			}
		} else if (!a.write && a.port == 0x40) {
			if (status) {
				status = false;
			} else if (!msb) {
				lsb = a.value;
				msb = true;
			} else {
				msb = false;
				if (latched)
					counts.push_back({i, a.us, lsb | (unsigned)a.value << 8});
				latched = false;
			}
		}
	}
	return counts;
}

/* The run in order, for the record: a long run of counter 0 reads as one line. */
std::vector<std::string> timeline(const emu::ProgramTrace &tr)
{
	std::vector<std::string> t;
	size_t d = 0;
	auto at = [](int64_t us) { return fixed(us / 1000.0, 3) + " ms: "; };

	for (size_t i = 0; i <= tr.ports.size(); i++) {
		for (; d < tr.dos.size() && tr.dos[d].before == i; d++) {
			const emu::DosCall &c = tr.dos[d];
			t.push_back(
			    at(c.us_begin) + "INT 21h AX=" + hex(c.ah << 8 | c.al, 4).substr(2) +
			    "h BL=" + hex(c.bl) +
			    (c.ah == 0x40 ? ", " + std::to_string(c.out.size()) + " bytes out"
					  : ""));
		}
		if (i == tr.ports.size())
			break;
		size_t j = i;
		while (j < tr.ports.size() && reads_counter0(tr.ports[j]) &&
		       (d == tr.dos.size() || tr.dos[d].before > j))
			j++;
		if (j - i > 6) {
			t.push_back(at(tr.ports[i].us) + std::to_string(j - i) +
				    " accesses reading counter 0, up to " +
				    fixed(tr.ports[j - 1].us / 1000.0, 3) + " ms");
			i = j - 1;
			continue;
		}
		t.push_back(at(tr.ports[i].us) + describe(tr.ports[i]) +
			    (tr.ports[i].write ? "" : ": " + hex(tr.ports[i].value)));
	}
	return t;
}

} // namespace

bool CaseResult::has(const std::string &code) const
{
	for (const Fault &f : faults)
		if (f.code == code)
			return true;
	return false;
}

const Figure *CaseResult::figure(const std::string &key) const
{
	for (const Figure &f : figures)
		if (f.key == key)
			return &f;
	return nullptr;
}

std::string hex(unsigned v, int digits)
{
	char b[16];

	std::snprintf(b, sizeof(b), "0x%0*X", digits, v);
	return b;
}

std::string fixed(double v, int decimals)
{
	char b[32];

	std::snprintf(b, sizeof(b), "%.*f", decimals, v);
	return b;
}

std::string line_head(int counter)
{
	return std::string(caption) + (char)('0' + counter) + ": ";
}

std::string expected_line(int counter, uint8_t status)
{
	return line_head(counter) + binary(status) + "\r\n";
}

CaseResult judge_qemu(const emu::QemuCase &c, const emu::QemuRun &run, const emu::Sound &sound)
{
	const emu::ProgramTrace &tr = run.trace;
	const std::vector<PortAccess> &p = tr.ports;
	const bool short_writes = c.writes == emu::QemuCase::Writes::short_by_one;
	CaseResult r;
	auto fault = [&r](const char *code, const std::string &text) {
		r.faults.push_back({code, text});
	};
	auto figure = [&r](const char *key, double v, const char *unit) {
		r.figures.push_back({key, v, unit});
	};

	r.emulator = "QEMU";
	r.seconds = run.seconds;
	r.wav = run.wav.string();
	r.lines = utf8_lines(run.console);
	if (short_writes) {
		/* each write lost its line end: show what each one took */
		r.lines.clear();
		for (const emu::DosCall &d : tr.dos)
			if (d.ah == 0x40 && d.bl == 1)
				r.lines.push_back(utf8_lines(d.out).empty() ? ""
									    : utf8_lines(d.out)[0]);
	}
	r.exit_status = tr.end == emu::End::exit ? tr.code : -1;
	r.timeline = timeline(tr);
	r.output = run.console;
	r.ran = run.ran || tr.end != emu::End::none;
	switch (tr.end) {
	case emu::End::exit:
		break;
	case emu::End::none:
		fault("run", run.error.empty() ? "the program never ended" : run.error);
		return r;
	case emu::End::standin_failed:
		fault("run", std::string("the DOS stand-in could not load the program: ") +
				 (tr.standin_error == 1	  ? "its own sectors did not read"
				  : tr.standin_error == 2 ? "its config sector is not there"
							  : "the program's sectors did not read"));
		return r;
	case emu::End::ctrl_c:
		fault("exit_status", "the program was ended by Ctrl-C");
		return r;
	case emu::End::unsupported:
		fault("dos_call", "the program asked DOS for INT 21h AX=" +
				      hex(tr.unsupported_ax, 4).substr(2) +
				      "h, which it has no need of; the run stops there");
		return r;
	}
	if (run.qemu_status != ((tr.code << 1 | 1) & 0xff))
		fault("run", "QEMU ended with status " + std::to_string(run.qemu_status) +
				 ", not the debug-exit status for return code " +
				 std::to_string(tr.code));

	std::string written;
	for (const emu::DosCall &d : tr.dos)
		if (d.ah == 0x40 && d.bl == 1)
			written += d.out;
		else if (d.ah == 0x40)
			fault("handle", "the program wrote to handle " + std::to_string(d.bl) +
					    ", not to standard output");
	if (written != run.console)
		fault("run", "the debug console and the trace disagree on standard output");

	/* ports the program has no business with, and port B */
	std::map<uint16_t, int> foreign;
	int b_reads = 0, b_writes = 0;
	for (const PortAccess &a : p) {
		if (a.port == 0x61)
			(a.write ? b_writes : b_reads)++;
		else if (a.port < 0x40 || a.port > 0x43)
			foreign[a.port]++;
	}
	for (const PortAccess &a : p)
		if (a.size != 1) {
			/* a wider access reaches the next port too: not one byte to one port */
			fault("access_size", "the program made a " + std::to_string(a.size * 8) +
						 "-bit " + (a.write ? "write to" : "read of") +
						 " port " + hex(a.port) +
						 "; the timer and port B take a byte at a time");
			break;
		}
	for (auto [port, n] : foreign)
		fault("foreign_port",
		      "the program accessed port " + hex(port, port > 0xff ? 4 : 2) + " (" +
			  std::to_string(n) + " times), which it has no business with");
	if (b_reads != 1)
		fault("port_b_reads", "port B (0x61) was read " + std::to_string(b_reads) +
					  " times; it must be read once, before the tone, and "
					  "both switches written from that one copy");

	/* start-up: nothing but reads of counter 0 */
	size_t i = 0;
	while (i < p.size() && reads_counter0(p[i]))
		i++;
	size_t on_at = i;
	if (i < p.size() && p[i].write && p[i].port == 0x43 && (p[i].value & 0xc0) == 0x80 &&
	    p[i].value != 0xb6)
		fault("control_word", "counter 2 was programmed with control word " +
					  hex(p[i].value) +
					  ", not 0xB6 (low byte then high byte, mode 3, binary)");
	while (on_at < p.size() && !r.has("control_word") &&
	       !(p[on_at].write && p[on_at].port == 0x43 && p[on_at].value == 0xb6))
		on_at++;
	if (on_at == p.size()) {
		fault("sequence", i < p.size()
				      ? "the first access after start-up is " + describe(p[i]) +
					    ", and control word 0xB6 never comes"
				      : "the program never programs counter 2 (control "
					"word 0xB6 to port 0x43)");
		return r;
	}
	if (r.has("control_word"))
		on_at = i;
	else if (on_at != i)
		fault("startup", "before the tone the program made " + describe(p[i]) +
				     "; start-up may only read counter 0");
	for (const emu::DosCall &d : tr.dos)
		if (d.before <= on_at && d.ah == 0x40)
			fault("line_timing",
			      "the program wrote to standard output before the tone");

	/* tone on */
	size_t k = on_at + 1;
	bool lost = false;
	auto next = [&](uint16_t port, bool write, const std::string &what) -> const PortAccess * {
		if (lost)
			return nullptr;
		if (k < p.size() && p[k].port == port && p[k].write == write)
			return &p[k++];
		fault("sequence",
		      "expected " + what + ", but " +
			  (k < p.size() ? "the program made " + describe(p[k]) : "the trace ends"));
		lost = true;
		return nullptr;
	};
	const PortAccess *lo = next(0x42, true, "the count's low byte to port 0x42");
	const PortAccess *hi = next(0x42, true, "the count's high byte to port 0x42");
	if (lo && hi && (lo->value != 0x7b || hi->value != 0x05)) {
		unsigned n = lo->value | hi->value << 8;
		fault("count", "channel 2 was loaded with " + hex(lo->value) + ", " +
				   hex(hi->value) + ": count " + std::to_string(n) + " (" +
				   fixed(n ? pit_hz / n : pit_hz / 65536, 2) +
				   " Hz), not 1403 (0x7B, then 0x05, 850.45 Hz)");
	}
	const PortAccess *rb = next(0x61, false, "a read of port B (0x61)");
	const PortAccess *on = next(0x61, true, "the speaker switched on at port B (0x61)");
	uint8_t b = rb ? rb->value : 0;
	if (on && on->value != (uint8_t)(b | 0x03))
		fault("port_b_value", "the speaker was switched on with " + hex(on->value) +
					  ", not " + hex(b | 0x03) + " (the byte read, " + hex(b) +
					  ", OR 0x03)");

	/* report */
	size_t read_at[3] = {0, 0, 0};
	for (int n = 0; n < 3 && !lost; n++) {
		const PortAccess *cmd =
		    next(0x43, true, "the read-back command for counter " + std::to_string(n));
		if (cmd && cmd->value != readback[n]) {
			fault("readback", "counter " + std::to_string(n) +
					      "'s status was asked with " + hex(cmd->value) +
					      ", not the read-back command " + hex(readback[n]));
			lost = true;
		}
		const PortAccess *st =
		    next(0x40 + n, false, "one read of counter " + std::to_string(n) + "'s status");
		if (st) {
			read_at[n] = k - 1;
			r.status.push_back(st->value);
		}
	}
	if (lost)
		return r;
	if ((r.status[2] & 0x3f) != 0x36)
		fault("counter2_status", "counter 2's status " + hex((unsigned)r.status[2]) +
					     " does not show mode 3, low byte then high byte, "
					     "binary (110110 in its low six bits)");

	std::vector<std::string> want;
	for (int n = 0; n < 3; n++)
		want.push_back(expected_line(n, (uint8_t)r.status[n]));

	/* the wait: reads of counter 0 up to the switch-off */
	size_t off_at = k;
	while (off_at < p.size() && !(p[off_at].port == 0x61 && p[off_at].write))
		off_at++;
	for (size_t j = k; j < off_at; j++) {
		/* a read of port B is told above */
		if (!reads_counter0(p[j]) && p[j].port != 0x61) {
			fault("wait_ports", "during the wait the program made " + describe(p[j]) +
						"; the wait may only read counter 0");
			break;
		}
	}
	if (off_at == p.size()) {
		fault("speaker_off", "the speaker is never switched off");
		return r;
	}
	const PortAccess &off = p[off_at];
	for (const emu::DosCall &d : tr.dos)
		if (d.before > on_at && d.before <= off_at && d.ah != 0x40) {
			fault("dos_during_tone", "while the tone sounded the program asked DOS for "
						 "INT 21h AX=" +
						     hex(d.ah << 8 | d.al, 4).substr(2) +
						     "h; start-up asks what it needs once, "
						     "before the tone");
			break;
		}
	if (off.value != (uint8_t)(b & 0xfc))
		fault("port_b_value", "the speaker was switched off with " + hex(off.value) +
					  ", not " + hex(b & 0xfc) + " (the byte read, " + hex(b) +
					  ", AND 0xFC)");
	if (off_at + 1 < p.size())
		fault("after_off", "after the speaker was switched off the program made " +
				       describe(p[off_at + 1]));
	if (b_writes != 2)
		fault("port_b_writes", "port B was written " + std::to_string(b_writes) +
					   " times, not twice (on, then off)");

	/* output, and when it came */
	int64_t report_end = p[read_at[2]].us;
	size_t faults_before = r.faults.size();
	if (short_writes) {
		/* each write took all but its last byte, and none is tried again */
		std::string all;
		for (const std::string &w : want)
			all += w;
		size_t at = 0;
		bool same = true;
		for (const emu::DosCall &d : tr.dos) {
			if (d.ah != 0x40 || d.bl != 1)
				continue;
			/* a retried byte's empty write still counts one: past the end */
			same =
			    same && at <= all.size() && all.compare(at, d.out.size(), d.out) == 0;
			at += d.out.size() + 1;
		}
		if (!same || at != all.size())
			fault("output", "with writes coming up one byte short, standard output "
					"is not the report less the last byte of each write "
					"(a write retried, or other text)");
	} else {
		judge_output(run.console, want, r);
	}
	bool output_ok = r.faults.size() == faults_before;
	for (int n = 0; n < 3 && c.console && output_ok; n++) {
		std::string out;
		for (const emu::DosCall &d : tr.dos)
			if (d.ah == 0x40 && d.before == read_at[n] + 1) {
				out += d.out;
				report_end = std::max(report_end, d.us_end);
			}
		if (short_writes ? out.size() + 1 != want[n].size() : out != want[n]) {
			fault("line_timing", "on a console, line " + std::to_string(n + 1) +
						 " must reach the screen right after counter " +
						 std::to_string(n) +
						 "'s status is read, before the next command");
			break;
		}
	}
	if (!c.console)
		for (const emu::DosCall &d : tr.dos)
			if (d.ah == 0x40 && d.before <= off_at) {
				fault("line_timing",
				      "into a file, output must wait until the program "
				      "exits, after the speaker is off; it was written "
				      "while the tone sounded");
				break;
			}

	/* how long: counter 0's counts as read, and the trace's clock */
	int mode = (r.status[0] >> 1) & 3;
	std::vector<Count> counts;
	for (const Count &n : counts_of_counter0(p))
		if (n.index > read_at[2] && n.index < off_at)
			counts.push_back(n);
	double wait_clock = (off.us - report_end) / 1000.0;
	figure("report_ms", (report_end - on->us) / 1000.0, "ms");
	figure("wait_ms_trace_clock", wait_clock, "ms");
	figure("tone_ms_trace_clock", (off.us - on->us) / 1000.0, "ms");
	if (counts.size() >= 2 && (mode == 2 || mode == 3)) {
		double clocks = 0, gap = 0;
		for (size_t j = 1; j < counts.size(); j++) {
			unsigned fell = (counts[j - 1].value - counts[j].value) & 0xffff;
			clocks += mode == 3 ? fell / 2 : fell;
			gap = std::max(gap, (counts[j].us - counts[j - 1].us) / 1000.0);
		}
		double ms = clocks * 1000 / pit_hz;
		figure("wait_ms_counter0", ms, "ms");
		figure("counter0_mode", mode, "");
		figure("counter0_reads", (double)counts.size(), "");
		figure("counter0_longest_gap_ms", gap, "ms");
		if (std::fabs(ms - 4000) > 1)
			fault("wait", "the wait lasted " + fixed(ms, 3) +
					  " ms by counter 0's counts as the program read them "
					  "(mode " +
					  std::to_string(mode) + "), not 4000 ms within 1 ms");
		else if (gap > (mode == 3 ? 27.4 : 54.9) * 0.9)
			fault("wait", "counter 0 was read " + fixed(gap, 1) +
					  " ms apart, too far for its counts to tell the time");
	}
	if (std::fabs(wait_clock - 4000) > 1 && !r.has("wait"))
		fault("wait", "from the end of the report to the switch-off " +
				  fixed(wait_clock, 3) +
				  " ms passed by the trace's clock, not 4000 ms within 1 ms");

	/* the sound */
	if (!sound.read) {
		fault("tone", "no sound was recorded: " + sound.error);
	} else if (sound.tones.size() != 1) {
		fault("tone", "the speaker played " + std::to_string(sound.tones.size()) +
				  " tones, not one");
	} else {
		const emu::Tone &t = sound.tones[0];
		double trace_ms = (off.us - on->us) / 1000.0;

		figure("tone_hz", t.hz, "Hz");
		figure("tone_ms", t.ms, "ms");
		if (std::fabs(t.hz - tone_hz) > 1.5)
			fault("tone_frequency", "the tone measured " + fixed(t.hz, 2) +
						    " Hz, not 850.45 Hz within 1.5 Hz");
		/* the audio timer quantises starts and ends to about 10 ms */
		if (std::fabs(t.ms - trace_ms) > 30)
			fault("tone_length", "the tone lasted " + fixed(t.ms, 1) +
						 " ms, but the speaker was on for " +
						 fixed(trace_ms, 1) + " ms");
	}

	int want_code = short_writes ? 1 : 0;
	if (tr.code != want_code)
		fault("exit_status", "the exit status was " + std::to_string(tr.code) + ", not " +
					 std::to_string(want_code) +
					 (short_writes ? " (standard output came up short)" : ""));
	return r;
}

CaseResult judge_dosbox(const emu::DosboxRun &run)
{
	CaseResult r;

	r.emulator = "DOSBox";
	r.ran = run.ran;
	r.seconds = run.seconds;
	r.exit_status = run.exit_status;
	r.lines = utf8_lines(run.output);
	r.output = run.output;
	if (!run.ran) {
		r.faults.push_back({"run", run.error});
		return r;
	}
	std::vector<std::string> lines = split_lines(run.output);
	if (lines.size() != 3) {
		r.faults.push_back({"output", "standard output holds " +
						  std::to_string(lines.size()) +
						  " lines, not the three of the report"});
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
			r.faults.push_back({"output", "line " + std::to_string(n + 1) +
							  " is not counter " + std::to_string(n) +
							  "'s caption, a base-2 byte and CR LF"});
			continue;
		}
		r.status.push_back((int)v);
		if (n == 2 && (v & 0x3f) != 0x36)
			r.faults.push_back(
			    {"counter2_status", "counter 2's status " + hex(v) +
						    " does not show mode 3, low byte then high "
						    "byte, binary"});
	}
	/* DOSBox keeps time by the host's clock: the wait alone takes 4 s */
	if (run.seconds < 3.95)
		r.faults.push_back({"wait", "DOSBox ran the program for only " +
						fixed(run.seconds, 2) +
						" s; the wait alone is 4 s"});
	if (run.exit_status != 0)
		r.faults.push_back({"exit_status", "the exit status (ERRORLEVEL) was " +
						       std::to_string(run.exit_status) +
						       ", not 0"});
	return r;
}

} // namespace verify
