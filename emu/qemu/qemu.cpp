/* One run of a .COM on QEMU's PC with the DOS stand-in. */
#include <algorithm>
#include <chrono>
#include <fstream>

#include "disk.h"
#include "process.h"
#include "qemu.h"
#include "qmp.h"
#include "standin.h"
#include "trace_pipe.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

/* Move the files worth keeping out of the private folder. */
void keep(const fs::path &work, const QemuOptions &options, QemuRun &run)
{
	std::error_code ec;

	run.wav.clear();
	run.trace_file.clear();
	if (options.workdir.empty())
		return;
	fs::create_directories(options.workdir, ec);
	for (const char *f : {"console.out", "qemu.log"})
		move_file(work / f, options.workdir / f);
	if (move_file(work / "speaker.wav", options.workdir / "speaker.wav"))
		run.wav = options.workdir / "speaker.wav";
	if (options.keep_trace && move_file(work / "trace.log", options.workdir / "trace.log"))
		run.trace_file = options.workdir / "trace.log";
}

/* Whether the watchdog has paused the PC, as QEMU's machine protocol
 * tells (its WATCHDOG event, then STOP once the PC stands): the program's
 * time is up. The socket comes as QEMU starts. */
bool paused_by_watchdog(Qmp &qmp, const fs::path &work)
{
	std::string error;
	if (!qmp.connected() && !qmp.connect(work / "qmp.sock", error))
		return false;
	return qmp.saw_event("WATCHDOG") && qmp.saw_event("STOP");
}

/* QEMU in `work`, a private folder, with relative paths only: nothing
 * of the caller's in its arguments (-D takes % as a template). */
void run_in(const fs::path &work, const std::vector<uint8_t> &disk, const QemuCase &c,
	    const QemuOptions &options, QemuRun &run)
{
	{
		std::ofstream img(work / "disk.img", std::ios::binary);
		img.write((const char *)disk.data(), (std::streamsize)disk.size());
		if (!img) {
			run.error = "cannot write " + (work / "disk.img").string();
			return;
		}
	}
	std::vector<std::string> argv = qemu_pc_args(c.icount_shift);
	if (!options.trace_reads)
		for (size_t i = 1; i < argv.size(); i++)
			if (argv[i] == "enable=memory_region_ops_read")
				argv.erase(argv.begin() + (long)i - 1, argv.begin() + (long)i + 1);
	for (const char *a :
	     {"-device", "isa-debug-exit,iobase=0xf4,iosize=4", "-device", "ib700", "-action",
	      "watchdog=pause", "-drive", "file=disk.img,format=raw,if=ide", "-qmp",
	      "unix:qmp.sock,server=on,wait=off"})
		argv.emplace_back(a);
	TracePipe trace;
	trace.expect_log_bytes(options.trace_bytes);
	if (!trace.start(options.keep_trace ? work / "trace.log" : fs::path(), run.error))
		return;
	ProcessControl control;
	control.cwd = work;
	std::vector<std::string> env;
	trace.hand_to(argv, env, control);
	bool cut = false;
	Qmp qmp;
	control.watch = [&work, &options, &cut, &qmp, &trace] {
		cut = options.trace_bytes && trace.bytes() > options.trace_bytes;
		return !cut && !paused_by_watchdog(qmp, work);
	};
	auto t = std::chrono::steady_clock::now();
	ProcessRun p = run_process(argv, env, work / "qemu.log", options.timeout_seconds, control);
	ProgramTrace program = trace.finish(); /* QEMU has ended, and its end of the pipe */

	run.qemu_status = p.exit_status;
	run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
	if (!p.started || p.interrupted) { /* no trace worth reading */
		run.error = p.error;
		return;
	}
	run.trace = std::move(program);
	run.console = slurp(work / "console.out");
	const bool traced = trace.bytes() > 0;
	run.trace_cut = cut;
	if (cut && run.trace.started && run.trace.end == End::none) {
		run.trace.end = End::accesses_without_end;
		run.ran = true;
	} else if (p.stopped) {
		run.error = did_not_exit(GUEST_LIMIT_S, "QEMU", true);
		run.stopped_us = (int64_t)GUEST_LIMIT_S * 1000000;
	} else if (p.timed_out) {
		run.error = did_not_exit(options.timeout_seconds, "QEMU");
	} else if (run.qemu_status < 0) {
		run.error = "QEMU was ended by signal " + std::to_string(p.signal) + ": " +
			    slurp(work / "qemu.log");
	} else if (!traced) {
		run.error = "QEMU wrote no trace (its exit status " +
			    std::to_string(run.qemu_status) + "): " + slurp(work / "qemu.log");
	} else if (run.qemu_status == 0) {
		run.error = "the emulated PC reset or shut down (a triple fault?)";
	} else {
		run.ran = true;
	}
}

} // namespace

int guest_limit_seconds()
{
	return GUEST_LIMIT_S;
}

std::vector<std::string> qemu_pc_args(unsigned icount_shift)
{
	return {
	    "qemu-system-i386",
	    "-nodefaults",
	    "-display",
	    "none",
	    "-accel",
	    "tcg",
	    "-icount",
	    "shift=" + std::to_string(icount_shift) + ",align=off,sleep=off",
	    /* the BIOS's clock from a fixed date, on the guest's time: every
	     * run of a case the same, whatever the host and its clock */
	    "-rtc",
	    "base=2000-01-01T00:00:00,clock=vm",
	    "-m",
	    "4",
	    "-no-reboot",
	    "-machine",
	    "pc,pcspk-audiodev=snd0",
	    "-audiodev",
	    "wav,id=snd0,path=speaker.wav",
	    "-debugcon",
	    "file:console.out",
	    "-trace",
	    "enable=memory_region_ops_read",
	    "-trace",
	    "enable=memory_region_ops_write",
	    "-trace",
	    "enable=pic_set_irq",
	    "-D",
	    "trace.log",
	};
}

uint32_t writes_limit()
{
	return WRITES_LIMIT;
}

uint32_t dos_calls_limit()
{
	return DOS_CALLS_LIMIT;
}

const char *cpu_fault_words(uint8_t vector)
{
	return cpu_fault_name(vector);
}

std::string check_case(const QemuCase &c)
{
	if (c.counter0_count == 1 || c.counter0_count > 65536)
		return "counter 0's count " + std::to_string(c.counter0_count) +
		       " is none the 8254 takes in mode 2 or 3 (2 to 65536; 0: as the BIOS left "
		       "it)";
	return "";
}

std::vector<uint8_t> make_disk(const std::vector<uint8_t> &com, const QemuCase &c)
{
	StandinConfig cfg;
	cfg.devinfo = c.console ? 0x80d3 : 0x0002; /* a file on C: */
	cfg.counter0_mode = c.counter0_mode3 ? 3 : c.counter0_count ? 2 : 0;
	cfg.counter0_count = (uint16_t)(c.counter0_count & 0xffff); /* 65536 is 0 */
	cfg.writes = (uint8_t)c.writes;
	cfg.flags = (c.portb_on ? CFG_PORTB_ON : 0) | (c.dos_clobbers_high ? CFG_CLOBBER : 0) |
		    CFG_WATCHDOG | CFG_RTC_BUSY_WAIT;
	return make_standin_disk(com, cfg);
}

QemuRun run_qemu(const fs::path &com, const QemuCase &c, const QemuOptions &options)
{
	QemuRun run;
	std::string bytes;
	TempDir work;

	run.error = check_case(c);
	if (!run.error.empty() || !read_com(com, bytes, run.error) || !work.make("qemu", run.error))
		return run;
	run_in(work.path(), make_disk(std::vector<uint8_t>(bytes.begin(), bytes.end()), c), c,
	       options, run);
	keep(work.path(), options, run);
	return run;
}

} // namespace emu
