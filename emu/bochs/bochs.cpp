/* One run of a .COM on Bochs's PC with the DOS stand-in on a floppy. */
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "bochs.h"
#include "com_file.h"
#include "disk.h"
#include "process.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

const size_t floppy_bytes = 1474560;

/* Bochs's settings; every file relative to the run's folder, where it runs. */
const char bochsrc[] = "megs: 16\n"
		       "romimage: file=/usr/share/bochs/BIOS-bochs-latest\n"
		       "vgaromimage: file=/usr/share/bochs/VGABIOS-lgpl-latest\n"
		       "floppya: 1_44=floppy.img, status=inserted\n"
		       "boot: floppy\n"
		       "display_library: rfb, options=\"timeout=0\"\n"
		       "port_e9_hack: enabled=1\n"
		       "clock: sync=realtime, time0=local\n"
		       "speaker: enabled=1, mode=sound\n"
		       "sound: waveoutdrv=file, waveout=speaker.wav\n"
		       "log: bochs.log\n"
		       "panic: action=fatal\n";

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

} // namespace

double bochs_pitch(double hz)
{
	return bochs_sample_rate / (2 * std::floor(bochs_sample_rate / (2 * hz)));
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

bool read_bochs_output(const std::string &out, BochsStop &stop)
{
	/* the debugger shows the reset vector, then Bochs runs the PC */
	size_t reset = out.find("(0) [0x0000fffffff0]");
	size_t start = reset == std::string::npos ? reset : out.find('\n', reset);
	size_t brk = out.rfind("(0) Breakpoint ");
	uint64_t address, rax, rbx;

	if (start == std::string::npos || brk == std::string::npos || brk <= start ||
	    !hex_after(out, ", 0x", brk, address) || !hex_after(out, "rax: ", brk, rax) ||
	    !hex_after(out, "rbx: ", brk, rbx))
		return false;
	stop.console = out.substr(start + 1, brk - start - 1);
	stop.address = (uint32_t)address;
	stop.al = rax & 0xff;
	stop.bl = rbx & 0xff;
	return true;
}

BochsRun run_bochs(const fs::path &com, const BochsOptions &options)
{
	const fs::path &dir = options.workdir;
	BochsRun run;
	std::error_code ec;

	std::string bytes;
	if (!read_com(com, bytes, run.error))
		return run;
	fs::create_directories(dir, ec);
	std::vector<uint8_t> img = make_floppy(std::vector<uint8_t>(bytes.begin(), bytes.end()));
	std::vector<uint32_t> halts = halt_loops();
	std::string cmds;
	for (uint32_t a : halts)
		cmds += "lb " + std::to_string(a) + "\n";
	cmds += "c\nr\nquit\n";
	run.wav = dir / "speaker.wav";
	fs::remove(run.wav, ec);
	if (halts.size() < 2 || !write_file(dir / "floppy.img", img.data(), img.size()) ||
	    !write_file(dir / "bochsrc", bochsrc, sizeof bochsrc - 1) ||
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
	auto t = std::chrono::steady_clock::now();
	ProcessRun p = run_process(argv, {}, dir / "bochs.out", options.timeout_seconds);
	run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
	run.bochs_status = p.exit_status;

	std::string out = slurp(dir / "bochs.out");
	BochsStop stop;
	if (!p.started || p.interrupted) {
		run.error = p.error;
	} else if (p.timed_out) {
		run.hung = true;
		run.error = did_not_exit(options.timeout_seconds, "Bochs");
	} else if (out.compare(0, 8, "unshare:") == 0) {
		run.error = "cannot give Bochs a network namespace of its own (user namespaces "
			    "may be off here): " +
			    out.substr(0, out.find('\n'));
	} else if (!read_bochs_output(out, stop)) {
		run.error = "Bochs stopped before the program ended (" +
			    (p.exit_status >= 0 ? "exit status " + std::to_string(p.exit_status)
						: "signal " + std::to_string(p.signal)) +
			    "); the end of its output: " + last_lines(out, 3);
	} else if (stop.address == halts[0]) {
		run.console = stop.console;
		run.error = "the DOS stand-in could not load the program (its error " +
			    std::to_string(stop.bl) + ")";
	} else {
		run.console = stop.console;
		run.exit_status = stop.al;
		run.ran = true;
	}
	return run;
}

} // namespace emu
