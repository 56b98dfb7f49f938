/* One run of a .COM on QEMU's PC with the DOS stand-in. */
#include <chrono>
#include <fstream>

#include "process.h"
#include "qemu.h"

namespace emu {

extern const std::vector<uint8_t> standin_image;

namespace fs = std::filesystem;

namespace {

const size_t sector = 512;
const size_t max_com = 0xff00; /* 64 KiB less the PSP and the stack word */

void put16(std::vector<uint8_t> &v, size_t at, unsigned x)
{
	v[at] = x & 0xff;
	v[at + 1] = (x >> 8) & 0xff;
}

/* QEMU option values take a comma as ",,". */
std::string option_value(const fs::path &p)
{
	std::string s;

	for (char c : p.string()) {
		s += c;
		if (c == ',')
			s += ',';
	}
	return s;
}

} // namespace

std::vector<uint8_t> make_disk(const std::vector<uint8_t> &com, const QemuCase &c)
{
	std::vector<uint8_t> disk(standin_image);
	size_t cfg = disk.size();
	size_t sectors = (com.size() + sector - 1) / sector;

	disk.resize(cfg + sector);
	disk[cfg] = 'P';
	disk[cfg + 1] = 'I';
	disk[cfg + 2] = 'T';
	disk[cfg + 3] = 'V';
	put16(disk, cfg + 4, c.console ? 0x80d3 : 0x0002); /* file on C: */
	disk[cfg + 6] = c.counter0_mode3 ? 3 : 0;
	disk[cfg + 7] = (uint8_t)c.writes;
	put16(disk, cfg + 8, (unsigned)com.size());
	put16(disk, cfg + 10, (unsigned)sectors);
	disk.insert(disk.end(), com.begin(), com.end());
	/* whole sectors, and room for a disk the BIOS will take */
	disk.resize(
	    std::max(disk.size() + (sector - disk.size() % sector) % sector, (size_t)1 << 17));
	return disk;
}

QemuRun run_qemu(const fs::path &com, const QemuCase &c, const QemuOptions &options)
{
	const fs::path &dir = options.workdir;
	QemuRun run;
	std::error_code ec;

	if (!fs::is_regular_file(com, ec)) {
		run.error = "no such file: " + com.string();
		return run;
	}
	std::string bytes = slurp(com);
	if (bytes.empty() || bytes.size() > max_com) {
		run.error = com.string() + ": " + std::to_string(bytes.size()) +
			    " bytes is no size for a .COM program (1 to 65280)";
		return run;
	}
	std::vector<uint8_t> disk = make_disk(std::vector<uint8_t>(bytes.begin(), bytes.end()), c);
	{
		std::ofstream img(dir / "disk.img", std::ios::binary);
		img.write((const char *)disk.data(), (std::streamsize)disk.size());
		if (!img) {
			run.error = "cannot write " + (dir / "disk.img").string();
			return run;
		}
	}
	run.wav = dir / "speaker.wav";
	run.trace_file = dir / "trace.log";
	fs::remove(run.wav, ec);
	fs::remove(run.trace_file, ec);
	fs::remove(dir / "console.out", ec);

	std::vector<std::string> argv = {
	    "qemu-system-i386",
	    "-nodefaults",
	    "-display",
	    "none",
	    "-accel",
	    "tcg",
	    "-m",
	    "4",
	    "-no-reboot",
	    "-machine",
	    "pc,pcspk-audiodev=snd0",
	    "-audiodev",
	    "wav,id=snd0,path=" + option_value(run.wav),
	    "-device",
	    "isa-debug-exit,iobase=0xf4,iosize=4",
	    "-debugcon",
	    "file:" + option_value(dir / "console.out"),
	    "-drive",
	    "file=" + option_value(dir / "disk.img") + ",format=raw,if=ide",
	    "-trace",
	    "enable=memory_region_ops_read",
	    "-trace",
	    "enable=memory_region_ops_write",
	    "-D",
	    run.trace_file.string(),
	    "-msg",
	    "timestamp=on",
	};
	auto t = std::chrono::steady_clock::now();
	ProcessRun p = run_process(argv, {}, dir / "qemu.log", options.timeout_seconds);

	run.qemu_status = p.exit_status;
	run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
	if (!p.started) { /* no trace to read: say why QEMU did not start */
		run.error = p.error;
		return run;
	}
	run.console = slurp(dir / "console.out");
	std::string trace_error;
	bool traced = read_trace(run.trace_file, run.trace, trace_error);
	if (!options.keep_trace)
		fs::remove(run.trace_file, ec);
	if (p.timed_out) {
		run.error =
		    "QEMU did not end within " + std::to_string(options.timeout_seconds) + " s";
	} else if (run.qemu_status < 0) {
		run.error = "QEMU was ended by signal " + std::to_string(p.signal) + ": " +
			    slurp(dir / "qemu.log");
	} else if (!traced) {
		run.error = trace_error + " (QEMU's exit status " +
			    std::to_string(run.qemu_status) + "): " + slurp(dir / "qemu.log");
	} else if (run.qemu_status == 0) {
		run.error = "the emulated PC reset or shut down (a triple fault?)";
	} else {
		run.ran = true;
	}
	return run;
}

} // namespace emu
