/*
 * Boots a private copy of a floppy image in QEMU and gathers what the run leaves behind.
 * run_boot_floppy starts the trace pipe and the process, while run_process calls an EndWatch that
 * talks to QEMU over its machine protocol. The watch dumps the text memory until a row announces
 * the end, takes the pictures, then presses Enter. The guest's restart then ends QEMU, and the
 * watch's state decides which outcome is reported. Files leave the temporary folder last.
 */
#include "boot_floppy.h"

#include <chrono>
#include <fstream>

#include "boot_disk.h"
#include "process.h"
#include "qmp.h"
#include "standin.h"
#include "trace_pipe.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

const int polls_a_look = 10; /* the screen is looked at every 100 ms */

/* QEMU's name for a picture's format, by the file's name. */
std::string format(const fs::path &picture)
{
	// Only an exact .ppm selects PPM; any other ending, .PPM included, gives PNG.
	return picture.extension() == ".ppm" ? "ppm" : "png";
}

/* The i-th picture, as QEMU writes it in the run's folder. */
fs::path picture(const fs::path &work, size_t i)
{
	return work / ("screen" + std::to_string(i));
}

/* The run as the watch sees it: waiting for the end on the screen, then
 * for QEMU to end once the key is pressed. */
class EndWatch
{
public:
	EndWatch(fs::path work, std::vector<fs::path> screenshots)
	    : work_(std::move(work)), screenshots_(std::move(screenshots))
	{
	}
	/* false ends QEMU: the machine protocol failed */
	bool operator()()
	{
		// Nine calls in ten return here at once. After the key every call does, so only QEMU's own
		// end or the timeout finishes the run.
		if (key_pressed_ || ++polls_ % polls_a_look)
			return true;
		// A failed connection is tolerated for 99 looks; at the 100th, polls_ is 1000 and the run
		// is given up, after about 10 s.
		if (!qmp_.connected() && !qmp_.connect(work_ / "qmp.sock", error_))
			return polls_ < 100 * polls_a_look; /* the socket comes as QEMU starts */
		error_.clear();
		const std::string dump = (work_ / "screen.bin").string();
		if (!qmp_.command("pmemsave",
				  "{\"val\": " + std::to_string(text_screen_address) +
				      ", \"size\": " + std::to_string(text_screen_bytes) +
				      ", \"filename\": \"" + dump + "\"}",
				  error_))
			return false;
		screen_ = slurp(dump);
		// A dump of the wrong size is no failure: the next look takes a new one.
		if (screen_.size() != text_screen_bytes)
			return true;
		bool over = false;
		for (const std::string &row : text_rows(screen_))
			over = over || row.rfind(SCREEN_END_TEXT, 0) == 0;
		if (!over)
			return true;
		// Pictures come before the key, since the restart it causes would wipe the screen they are
		// to show.
		for (size_t i = 0; i < screenshots_.size(); i++)
			if (!qmp_.command("screendump",
					  "{\"filename\": \"" + picture(work_, i).string() +
					      "\", \"format\": \"" + format(screenshots_[i]) +
					      "\"}",
					  error_))
				return false;
		key_pressed_ = qmp_.command(
		    "send-key", "{\"keys\": [{\"type\": \"qcode\", \"data\": \"ret\"}]}", error_);
		return key_pressed_;
	}
	bool key_pressed() const
	{
		return key_pressed_;
	}
	const std::string &screen() const
	{
		return screen_;
	}
	const std::string &error() const
	{
		return error_;
	}

private:
	fs::path work_;
	std::vector<fs::path> screenshots_;
	Qmp qmp_;
	int polls_ = 0;
	bool key_pressed_ = false;
	std::string screen_, error_;
};

} // namespace

BootFloppyRun run_boot_floppy(const fs::path &image, const BootFloppyOptions &options)
{
	BootFloppyRun boot;
	QemuRun &run = boot.qemu;
	run.debug_exit = false;
	TempDir work;
	std::error_code ec;

	if (!work.make("qemu-boot", run.error))
		return boot;
	/* a private copy: QEMU may write to its floppy */
	if (!fs::copy_file(image, work.path() / "floppy.img", ec)) {
		run.error = "cannot copy " + image.string() + ": " + ec.message();
		return boot;
	}
	// These arguments include -no-reboot, so the guest's restart makes QEMU exit instead of
	// booting the floppy again. The relative names below resolve in the private folder, QEMU's
	// working directory.
	std::vector<std::string> argv = qemu_pc_args(options.icount_shift);
	for (const char *a : {"-vga", "std", "-drive", "file=floppy.img,format=raw,if=floppy",
			      "-boot", "a", "-qmp", "unix:qmp.sock,server=on,wait=off"})
		argv.emplace_back(a);
	EndWatch watch(work.path(), options.screenshots);
	ProcessControl control;
	control.cwd = work.path();
	control.watch = [&watch] { return watch(); };
	TracePipe trace;
	if (!trace.start({}, run.error))
		return boot;
	std::vector<std::string> env;
	trace.hand_to(argv, env, control);
	auto t = std::chrono::steady_clock::now();
	ProcessRun p =
	    run_process(argv, env, work.path() / "qemu.log", options.timeout_seconds, control);
	ProgramTrace program = trace.finish(); /* QEMU has ended, and its end of the pipe */
	run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
	run.qemu_status = p.exit_status;
	// Set before the checks below, so a failed run also hands back the last dump read.
	boot.text_screen = watch.screen();
	if (!p.started || p.interrupted) {
		run.error = p.error;
		return boot;
	}
	run.trace = std::move(program);
	run.console = slurp(work.path() / "console.out");
	const bool traced = trace.bytes() > 0;
	// The order matters: a timeout is split by whether the key was pressed, and a stop means the
	// watch returned false. Success needs the key pressed, QEMU ended by itself and a trace that
	// isn't empty.
	if (p.timed_out)
		run.error = watch.key_pressed() ? "the PC did not restart on a key at the end"
						: did_not_exit(options.timeout_seconds, "QEMU");
	else if (p.stopped)
		run.error = "QEMU's machine protocol failed: " + watch.error();
	else if (!watch.key_pressed())
		run.error = "QEMU ended before the screen showed the end of the run (exit status " +
			    std::to_string(p.exit_status) + "): " + slurp(work.path() / "qemu.log");
	else if (!traced)
		run.error = "QEMU wrote no trace";
	else
		run.ran = true;
	if (!options.workdir.empty()) {
		fs::create_directories(options.workdir, ec);
		for (const char *f : {"console.out", "qemu.log", "screen.bin"})
			move_file(work.path() / f, options.workdir / f);
		if (move_file(work.path() / "speaker.wav", options.workdir / "speaker.wav"))
			run.wav = options.workdir / "speaker.wav";
	}
	// A missing picture fails only a run that had succeeded, so an earlier error keeps its
	// message, and of several missing pictures the first is named.
	for (size_t i = 0; i < options.screenshots.size(); i++)
		if (!move_file(picture(work.path(), i), options.screenshots[i]) && run.ran) {
			run.ran = false;
			run.error = "QEMU took no picture of the screen for " +
				    options.screenshots[i].string();
		}
	return boot;
}

} // namespace emu
