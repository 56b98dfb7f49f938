/* One run of a .COM on Bochs's PC with the DOS stand-in on a floppy. */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "bochs.h"
#include "com_file.h"
#include "disk.h"
#include "process.h"
#include "standin.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

const size_t floppy_bytes = 1474560;

/* Bochs's settings; every file relative to the run's folder, where it
 * runs. Its clock is its own (sync=none): guest time is instructions at
 * a fixed rate, and the RTC starts at a fixed moment (time0, 2000-01-01
 * 12:00 in TZ=UTC), so the BIOS's tick is the same on every run. The
 * speaker's beeps go to the display, which logs each with its tick: a
 * recording (sound: waveoutdrv=file) would follow the host's time, not
 * Bochs's. The log keeps only what is read from it: the display's
 * debug messages (the beeps) and the CPU's notes (a halt with interrupts
 * off); a wild program's errors, millions of lines, are not logged. */
const std::string bochsrc = "megs: 16\n"
			    "romimage: file=/usr/share/bochs/BIOS-bochs-latest\n"
			    "vgaromimage: file=/usr/share/bochs/VGABIOS-lgpl-latest\n"
			    "floppya: 1_44=floppy.img, status=inserted\n"
			    "boot: floppy\n"
			    "cpu: ips=" +
			    std::to_string(bochs_ips) +
			    "\n"
			    "display_library: rfb, options=\"timeout=0\"\n"
			    "port_e9_hack: enabled=1\n"
			    "clock: sync=none, time0=946728000\n"
			    "speaker: enabled=1, mode=gui\n"
			    "sound: waveoutdrv=dummy\n"
			    "debug: action=ignore, rfb=report\n"
			    "info: action=ignore, cpu0=report\n"
			    "error: action=ignore\n"
			    "log: bochs.log\n"
			    "panic: action=fatal\n";

/* Bochs's log says this when the CPU halts with interrupts off: its
 * clock stops there for good. */
const char halted_for_good[] = "HLT instruction with IF=0";

bool write_file(const fs::path &p, const void *data, size_t n)
{
	std::ofstream f(p, std::ios::binary);
	f.write((const char *)data, (std::streamsize)n);
	return (bool)f;
}

/* The hex number after `key` at or past `from`; false if there is none. */
bool hex_after(const std::string &s, const std::string &key, size_t from, uint64_t &v)
{
	size_t at = s.find(key, from);
	if (at == std::string::npos)
		return false;
	std::string digits;
	for (size_t i = at + key.size();
	     i < s.size() && (std::isxdigit((unsigned char)s[i]) || s[i] == '_'); i++)
		if (s[i] != '_')
			digits += s[i];
	if (digits.empty() || digits.size() > 16)
		return false;
	v = std::strtoull(digits.c_str(), nullptr, 16);
	return true;
}

/* The last n lines of text, at most 400 characters of them. */
std::string last_lines(const std::string &s, int n)
{
	std::vector<std::string> lines;
	std::string line;
	for (char c : s + "\n") {
		if (c != '\n') {
			line += c;
		} else if (!line.empty() && line != "\r") {
			lines.push_back(line);
			line.clear();
		}
	}
	std::string tail;
	for (size_t i = lines.size() > (size_t)n ? lines.size() - n : 0; i < lines.size(); i++)
		tail += (tail.empty() ? "" : " | ") + lines[i];
	return tail.size() > 400 ? "..." + tail.substr(tail.size() - 400) : tail;
}

/* The decimal number after `key` at or past `from`; false if there is none. */
bool decimal_after(const std::string &s, const std::string &key, size_t from, uint64_t &v)
{
	size_t at = s.find(key, from);
	if (at == std::string::npos || at + key.size() >= s.size() ||
	    !std::isdigit((unsigned char)s[at + key.size()]))
		return false;
	v = std::strtoull(s.c_str() + at + key.size(), nullptr, 10);
	return true;
}

/* Where the debugger's next stop is told, at or past `from`: a
 * breakpoint or the time limit. */
const char stop_breakpoint[] = "(0) Breakpoint ", stop_time[] = "(0) Caught time breakpoint";

size_t next_stop(const std::string &out, size_t from)
{
	return std::min(out.find(stop_breakpoint, from), out.find(stop_time, from));
}

size_t last_stop(const std::string &out)
{
	size_t b = out.rfind(stop_breakpoint), t = out.rfind(stop_time);
	return b == std::string::npos ? t : t == std::string::npos ? b : std::max(b, t);
}

/* The stop told at `at`: where, when, and the registers the debugger
 * showed before `until`. */
bool read_stop(const std::string &out, size_t at, size_t until, BochsStop &stop)
{
	uint64_t address, rax, rbx;

	if (!hex_after(out, "(0) [0x", at, address) ||
	    !decimal_after(out, "Next at t=", at, stop.tick))
		return false;
	stop.time_limit = out.compare(at, sizeof stop_time - 1, stop_time) == 0;
	stop.address = (uint32_t)address;
	size_t regs = out.find("rax: ", at);
	if (regs < until && hex_after(out, "rax: ", at, rax) && hex_after(out, "rbx: ", at, rbx)) {
		stop.al = rax & 0xff;
		stop.bl = rbx & 0xff;
	}
	return true;
}

/* The line after the one at `at`, or npos. */
size_t next_line(const std::string &s, size_t at)
{
	size_t nl = s.find('\n', at);
	return nl == std::string::npos ? nl : nl + 1;
}

/* Bochs's log as it grows, asked whether it has told `what` yet. */
class LogWatch
{
public:
	LogWatch(fs::path path, std::string what) : path_(std::move(path)), what_(std::move(what))
	{
	}
	bool told()
	{
		std::ifstream f(path_, std::ios::binary);
		if (!f.seekg((std::streamoff)read_))
			return false;
		std::string more((std::istreambuf_iterator<char>(f)), {});
		read_ += more.size();
		tail_ += more;
		if (tail_.find(what_) != std::string::npos)
			return true;
		if (tail_.size() > what_.size())
			tail_.erase(0, tail_.size() - what_.size());
		return false;
	}

private:
	fs::path path_;
	std::string what_, tail_;
	size_t read_ = 0;
};

} // namespace

namespace {

/* A stop at one of the stand-in's own halt loops for a program at fault:
 * which, in run; false if the stop is none of them. */
bool standin_stop(const BochsStop &stop, BochsRun &run)
{
	const std::string then = " (Bochs was stopped then)";
	if (stop.address == writes_limit_halt()) {
		run.writes_without_end = true;
		run.error = "the program wrote more than " + std::to_string(WRITES_LIMIT) +
			    " bytes in all: it writes without end" + then;
	} else if (stop.address == dos_calls_limit_halt()) {
		run.dos_calls_without_end = true;
		run.error = "the program made more than " + std::to_string(DOS_CALLS_LIMIT) +
			    " DOS calls: it calls DOS without end" + then;
	} else if (stop.address == cpu_fault_halt()) {
		run.cpu_fault_vector = stop.bl;
		run.error = std::string("the CPU met ") + cpu_fault_name(stop.bl) +
			    ", which the program left unhandled" + then;
	} else {
		return false;
	}
	return true;
}

} // namespace

int bochs_host_limit(int timeout_seconds)
{
	return timeout_seconds > 0 ? timeout_seconds + 30 : 0;
}

std::vector<uint8_t> make_floppy(const std::vector<uint8_t> &com)
{
	std::vector<uint8_t> img = make_standin_disk(com, StandinConfig{});
	img.resize(floppy_bytes);
	return img;
}

std::vector<uint32_t> halt_loops()
{
	static const uint8_t loop[] = {0xfa, 0xf4, 0xeb, 0xfd}; /* cli; 1: hlt; jmp 1b */
	std::vector<uint32_t> at;

	for (size_t i = 0; i + sizeof loop <= standin_image.size(); i++)
		if (std::equal(loop, loop + sizeof loop, standin_image.begin() + (long)i))
			at.push_back(0x7c00 + (uint32_t)i);
	return at;
}

namespace {

/* The halt loop the stand-in ends at after these bytes, as a linear address. */
uint32_t halt_after(std::vector<uint8_t> before)
{
	static const uint8_t loop[] = {0xb0, 0x7e, 0xe6, DEBUGEXIT_PORT, /* to the debug exit */
				       0xfa, 0xf4, 0xeb, 0xfd};		 /* cli; 1: hlt; jmp 1b */
	before.insert(before.end(), std::begin(loop), std::end(loop));
	const std::vector<uint8_t> &img = standin_image;
	auto at = std::search(img.begin(), img.end(), before.begin(), before.end());
	if (at == img.end())
		return 0;
	return 0x7c00 + (uint32_t)(at - img.begin()) + (uint32_t)before.size() - 4;
}

} // namespace

uint32_t writes_limit_halt()
{
	/* the marker's last byte to its port, POPF */
	return halt_after({0xb0, M_WRITES, 0xe6, MARK_PORT, 0x9d});
}

uint32_t dos_calls_limit_halt()
{
	return halt_after({0xb0, M_DOS_CALLS, 0xe6, MARK_PORT, 0x9d});
}

uint32_t cpu_fault_halt()
{
	/* the high byte of CS to the marker's port */
	return halt_after({0x88, 0xe0, 0xe6, MARK_PORT});
}

uint32_t program_entry()
{
	/* pushw $PSP_SEG; pushw $0x100, then a far return there */
	uint32_t at = 0;
	const std::vector<uint8_t> &img = standin_image;

	for (size_t i = 0; i + 6 <= img.size(); i++)
		if (img[i] == 0x68 && img[i + 3] == 0x68 && img[i + 4] == 0x00 &&
		    img[i + 5] == 0x01) {
			if (at)
				return 0; /* more than one: none of them for sure */
			at = (uint32_t)(img[i + 1] | img[i + 2] << 8) * 16 + 0x100;
		}
	return at;
}

bool read_bochs_output(const std::string &out, BochsStop &stop)
{
	/* the debugger shows the reset vector, then Bochs runs the PC: only
	 * the program writes to port 0xE9, between its entry and the stop */
	size_t reset = out.find("(0) [0x0000fffffff0]");
	size_t start = reset == std::string::npos ? reset : next_line(out, reset);
	if (start == std::string::npos)
		return false;
	size_t first = next_stop(out, start), last = last_stop(out);
	if (first == std::string::npos)
		return false;
	BochsStop entry;
	if (!read_stop(out, first, next_stop(out, first + 1), entry))
		return false;
	stop = BochsStop{};
	stop.entered = !entry.time_limit && entry.address == program_entry();
	if (!stop.entered) { /* it never got to the program */
		if (!read_stop(out, first, std::string::npos, stop))
			return false;
		stop.ended = true;
		stop.console = out.substr(start, first - start);
		return true;
	}
	stop.entry_tick = entry.tick;
	/* the entry's registers, then the time limit set */
	size_t from = out.find("\neflags ", first);
	from = from == std::string::npos ? from : next_line(out, from + 1);
	if (from != std::string::npos && out.compare(from, 26, "Time breakpoint inserted. ") == 0)
		from = next_line(out, from);
	if (from == std::string::npos)
		return false;
	if (last <= first || last < from) { /* the program never got to an end */
		stop.console = out.substr(from);
		return true;
	}
	uint64_t entry_tick = stop.entry_tick;
	if (!read_stop(out, last, std::string::npos, stop))
		return false;
	stop.entered = stop.ended = true;
	stop.entry_tick = entry_tick;
	stop.console = out.substr(from, last - from);
	return true;
}

Sound read_bochs_beeps(const std::string &log, uint64_t from, uint64_t end, uint64_t ips,
		       bool &left_on)
{
	Sound s;
	left_on = false;
	if (log.empty()) {
		s.error = "Bochs wrote no log";
		return s;
	}
	s.read = true;
	s.ms = (double)(end - from) * 1000 / (double)ips;
	bool on = false;
	uint64_t on_tick = 0;
	double hz = 0;
	auto close = [&](uint64_t t) {
		const double ms = (double)(t - on_tick) * 1000 / (double)ips;
		s.tones.push_back({(double)(on_tick - from) * 1000 / (double)ips, ms, hz,
				   (int)std::lround(hz * ms / 1000)});
		on = false;
	};
	for (size_t at = 0; at < log.size(); at = next_line(log, at)) {
		size_t eol = log.find('\n', at);
		std::string line = log.substr(at, eol == std::string::npos ? eol : eol - at);
		size_t beep = line.find("] GUI Beep O");
		if (beep == std::string::npos || !std::isdigit((unsigned char)line[0]))
			continue;
		const uint64_t t = std::strtoull(line.c_str(), nullptr, 10);
		if (t < from)
			continue;
		const bool beep_on = line.compare(beep, 15, "] GUI Beep ON (") == 0;
		if (on && (beep_on || t < end))
			close(t);
		else if (on) { /* ended by Bochs's own exit */
			close(end);
			left_on = true;
		}
		if (beep_on) { /* "(frequency=850.45)": to 0.01 Hz */
			hz = std::strtod(line.c_str() + beep + 15 + 10, nullptr);
			on = true;
			on_tick = t;
		}
	}
	if (on) { /* Bochs ended without its own switch-off */
		close(end);
		left_on = true;
	}
	return s;
}

BochsRun run_bochs(const fs::path &com, const BochsOptions &options)
{
	std::string bytes, error;
	if (!read_com(com, bytes, error)) {
		BochsRun run;
		run.error = error;
		return run;
	}
	return run_bochs_floppy(make_floppy(std::vector<uint8_t>(bytes.begin(), bytes.end())), 0,
				options);
}

BochsRun run_bochs_floppy(const std::vector<uint8_t> &img, uint32_t end,
			  const BochsOptions &options)
{
	const fs::path &dir = options.workdir;
	BochsRun run;
	std::error_code ec;

	fs::create_directories(dir, ec);
	std::vector<uint32_t> halts = halt_loops();
	const uint32_t entry = program_entry();
	if (!end && halts.size() >= 2)
		end = halts[1];
	/* stop at the program's entry, then at its end or the time limit;
	 * the registers at each stop (at the first: the stand-in's failure) */
	std::vector<uint32_t> stops = halts;
	for (uint32_t at : {end, standin_resident_end})
		if (std::find(stops.begin(), stops.end(), at) == stops.end())
			stops.push_back(at);
	std::string cmds;
	for (uint32_t a : stops)
		cmds += "lb " + std::to_string(a) + "\n";
	cmds +=
	    "lb " + std::to_string(entry) + "\nc\nr\nd " + std::to_string(stops.size() + 1) + "\n";
	if (options.timeout_seconds > 0)
		cmds +=
		    "sb " + std::to_string((uint64_t)options.timeout_seconds * bochs_ips) + "\n";
	cmds += "c\nr\nwritemem \"screen.bin\" " + std::to_string(text_screen_address) + " " +
		std::to_string(text_screen_bytes) + "\nquit\n";
	fs::remove(dir / "bochs.log", ec);
	fs::remove(dir / "screen.bin", ec);
	if (halts.size() < 5 || !entry || !writes_limit_halt() || !cpu_fault_halt() ||
	    !dos_calls_limit_halt() || !write_file(dir / "floppy.img", img.data(), img.size()) ||
	    !write_file(dir / "bochsrc", bochsrc.data(), bochsrc.size()) ||
	    !write_file(dir / "bochs.cmds", cmds.data(), cmds.size())) {
		run.error = "cannot set up Bochs's files in " + dir.string();
		return run;
	}

	/* In a network namespace of its own: the display's VNC server then
	 * listens where nothing else can reach it, and no two runs clash on
	 * its port. */
	std::vector<std::string> argv = {"unshare",
					 "--net",
					 "--map-root-user",
					 "--wd=" + fs::absolute(dir).string(),
					 "bochs",
					 "-q",
					 "-f",
					 "bochsrc",
					 "-rc",
					 "bochs.cmds"};
	/* a CPU halted with interrupts off stops Bochs's clock: no time
	 * limit of its own would come */
	LogWatch halted(dir / "bochs.log", halted_for_good);
	ProcessControl control;
	control.watch = [&halted] { return !halted.told(); };
	auto t = std::chrono::steady_clock::now();
	ProcessRun p = run_process(argv, {"TZ=UTC"}, dir / "bochs.out",
				   bochs_host_limit(options.timeout_seconds), control);
	run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
	run.bochs_status = p.exit_status;

	std::string out = slurp(dir / "bochs.out");
	BochsStop stop;
	const bool stopped = read_bochs_output(out, stop);
	if (!p.started || p.interrupted) {
		run.error = p.error;
	} else if (stopped && !stop.entered && stop.address == halts[0]) {
		run.console = stop.console;
		run.error = "the DOS stand-in could not load the program (its error " +
			    std::to_string(stop.bl) + ")";
	} else if (p.timed_out) {
		run.hung = true;
		run.error = "the program did not exit within " +
			    std::to_string(bochs_host_limit(options.timeout_seconds)) +
			    " s of the host's time, nor Bochs's clock reach its limit (Bochs was "
			    "stopped then)";
	} else if (p.stopped && stopped && stop.entered && !stop.ended) {
		run.hung = true;
		run.error = "the program halted the CPU with interrupts off, for good (Bochs was "
			    "stopped then)";
	} else if (out.compare(0, 8, "unshare:") == 0) {
		run.error = "cannot give Bochs a network namespace of its own (user namespaces "
			    "may be off here): " +
			    out.substr(0, out.find('\n'));
	} else if (stopped && stop.entered && stop.ended && !stop.time_limit &&
		   standin_stop(stop, run)) {
		run.console = stop.console;
	} else if (!stopped || !stop.entered || !stop.ended || p.stopped ||
		   (!stop.time_limit && stop.address != end &&
		    stop.address != standin_resident_end)) {
		run.error = "Bochs stopped before the program ended (" +
			    (p.exit_status >= 0 ? "exit status " + std::to_string(p.exit_status)
						: "signal " + std::to_string(p.signal)) +
			    "); the end of its output: " + last_lines(out, 3);
	} else if (stop.time_limit) {
		run.hung = true;
		run.console = stop.console;
		run.error = did_not_exit(options.timeout_seconds, "Bochs", true);
	} else {
		run.console = stop.console;
		run.text_screen = slurp(dir / "screen.bin");
		run.exit_status = stop.al;
		run.resident = stop.address == standin_resident_end;
		run.ran = true;
		run.program_ms = (double)(stop.tick - stop.entry_tick) * 1000 / bochs_ips;
		run.speaker = read_bochs_beeps(slurp(dir / "bochs.log"), stop.entry_tick, stop.tick,
					       bochs_ips, run.speaker_left_on);
	}
	return run;
}

} // namespace emu
