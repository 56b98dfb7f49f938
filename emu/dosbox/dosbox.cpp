#include "dosbox.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include "interrupt.h"
#include "process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace emu {

namespace {

/* The program's name on drive C:, the same for every program. */
const char program_name[] = "PROGRAM.COM";

/* A .COM that prints its own segment (its PSP's) as four hex digits: run
 * before the program and after it, DOS loads it higher after a program
 * that kept its memory (INT 27h, INT 21h AH=31h). */
const char segment_name[] = "SEGMENT.COM";
const unsigned char segment_com[] = {
    0x8c, 0xc8,	      /* mov ax, cs */
    0xb9, 0x04, 0x00, /* mov cx, 4 */
    0xc1, 0xc0, 0x04, /* 1: rol ax, 4 */
    0x50,	      /* push ax */
    0x24, 0x0f,	      /* and al, 0Fh */
    0x04, 0x30,	      /* add al, '0' */
    0x3c, 0x39,	      /* cmp al, '9' */
    0x76, 0x02,	      /* jbe 2f */
    0x04, 0x07,	      /* add al, 'A' - '9' - 1 */
    0x88, 0xc2,	      /* 2: mov dl, al */
    0xb4, 0x02,	      /* mov ah, 2 */
    0xcd, 0x21,	      /* int 21h */
    0x58,	      /* pop ax */
    0xe2, 0xe9,	      /* loop 1b */
    0xb8, 0x00, 0x4c, /* mov ax, 4C00h */
    0xcd, 0x21,	      /* int 21h */
};

/* The segment SEGMENT.COM printed into `file`; -1 if none. */
long segment_in(const fs::path &file)
{
	const std::string s = slurp(file);
	if (s.size() < 4 || s.find_first_not_of("0123456789ABCDEF") < 4)
		return -1;
	return std::strtol(s.substr(0, 4).c_str(), nullptr, 16);
}

bool spill(const fs::path &p, const std::string &text)
{
	std::ofstream f(p, std::ios::binary);
	f << text;
	return (bool)f;
}

/* START.TXT and END.TXT appear around the program (the host times it);
 * RC.TXT gets the exit status: each true test raises RC, and redirection
 * (which DOS applies even when the IF fails) comes only at the end.
 * SEG1.TXT and SEG2.TXT: where DOS loads a program before and after. */
std::string batch(const DosboxOptions &options)
{
	std::string b = "@ECHO OFF\r\n";

	if (options.window) /* the screen shows the captions in code page 866 */
		b += "KEYB RU 866 > NUL\r\nCLS\r\n";
	/* headless, SEGMENT.COM before and after, in the same environment */
	if (!options.window)
		b += std::string(segment_name) + " > SEG1.TXT\r\n";
	b += "ECHO > START.TXT\r\n";
	b += std::string(program_name) + (options.window ? "" : " > OUT.TXT") + "\r\n";
	b += "ECHO > END.TXT\r\n";
	for (int n = 0; n < 256; n++)
		b += "IF ERRORLEVEL " + std::to_string(n) + " SET RC=" + std::to_string(n) + "\r\n";
	b += "ECHO %RC% > RC.TXT\r\n";
	if (!options.window)
		b += "SET RC=\r\n" + std::string(segment_name) + " > SEG2.TXT\r\n";
	if (options.window)
		b += "ECHO.\r\nECHO Exit status: %RC%. This window closes in " +
		     std::to_string(options.close_after_seconds) +
		     " s; a key closes it now.\r\nPAUSE > NUL\r\n";
	return b;
}

std::string config(bool window)
{
	std::string c = "[sdl]\nfullscreen=false\noutput=surface\n"
			"[dosbox]\nmachine=svga_s3\nmemsize=16\n"
			"[cpu]\ncore=normal\ncycles=auto\n"
			"[speaker]\npcspeaker=true\n"
			"[mixer]\n";
	c += window ? "nosound=false\n" : "nosound=true\n";
	return c;
}

/* When each of the batch file's marks first showed on the host. */
struct Marks {
	fs::path drive;
	std::optional<Clock::time_point> start, end, done;

	void look()
	{
		std::error_code ec;
		auto now = Clock::now();
		for (auto [mark, name] : {std::pair{&start, "START.TXT"},
					  std::pair{&end, "END.TXT"}, std::pair{&done, "RC.TXT"}})
			if (!*mark && fs::exists(drive / name, ec))
				*mark = now;
	}
};

/* Keep the run's files in the caller's folder; standard output cut to
 * the bound, past which the run was stopped. */
void keep(const fs::path &work, const DosboxOptions &options)
{
	std::error_code ec;
	const fs::path &into = options.workdir;

	if (into.empty())
		return;
	if (options.output_limit &&
	    fs::file_size(work / "c" / "OUT.TXT", ec) > options.output_limit)
		fs::resize_file(work / "c" / "OUT.TXT", options.output_limit, ec);
	fs::create_directories(into, ec);
	for (const char *f : {"dosbox.conf", "dosbox.log"})
		move_file(work / f, into / f);
	for (const char *f : {"OUT.TXT", "RC.TXT", "RUN.BAT"})
		move_file(work / "c" / f, into / f);
}

/* Everything in `work`, a private folder: DOSBox runs there and is given
 * relative paths only, so no path of the caller's reaches its arguments. */
DosboxRun run_in(const std::string &bytes, const DosboxOptions &options, const fs::path &work)
{
	DosboxRun run;
	std::error_code ec;
	fs::path drive = work / "c";

	if (!fs::create_directories(drive, ec) || !spill(drive / program_name, bytes) ||
	    !spill(drive / segment_name,
		   std::string(std::begin(segment_com), std::end(segment_com))) ||
	    !spill(drive / "RUN.BAT", batch(options)) ||
	    !spill(work / "dosbox.conf", config(options.window))) {
		run.error = "cannot lay out drive C: in " + drive.string();
		return run;
	}

	std::vector<std::string> args = {"dosbox", "-conf", "dosbox.conf",  "-c", "mount c c", "-c",
					 "c:",	   "-c",    "CALL RUN.BAT", "-c", "exit"};
	std::vector<std::string> env = {"HOME=" + work.string()};
	if (!options.window) {
		env.push_back("SDL_VIDEODRIVER=dummy");
		env.push_back("SDL_AUDIODRIVER=dummy");
		/* no one sees the logo: DOSBox starts the PC at once */
		if (fs::is_regular_file(DOSBOX_NO_LOGO, ec))
			env.push_back(std::string("LD_PRELOAD=") + DOSBOX_NO_LOGO);
	}
	Marks marks{drive, {}, {}, {}};
	ProcessControl control;
	control.cwd = work;
	control.watch = [&] {
		marks.look();
		std::error_code size_ec;
		if (options.output_limit && !options.window && !marks.end &&
		    fs::file_size(drive / "OUT.TXT", size_ec) > options.output_limit && !size_ec)
			run.writes_without_end = true;
		if (options.program_limit_seconds > 0 && marks.start && !marks.end &&
		    std::chrono::duration<double>(Clock::now() - *marks.start).count() >
			options.program_limit_seconds)
			run.hung = true;
		/* a window left open after the program is closed after a while */
		return !run.writes_without_end && !run.hung &&
		       !(options.window && marks.done &&
			 Clock::now() - *marks.done >
			     std::chrono::seconds(options.close_after_seconds));
	};
	auto started = Clock::now();
	ProcessRun p =
	    run_process(args, env, work / "dosbox.log", options.timeout_seconds, control);
	run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
	marks.look();
	if (marks.start && marks.end)
		run.program_seconds =
		    std::chrono::duration<double>(*marks.end - *marks.start).count();
	if (run.writes_without_end) {
		run.error = "the program wrote more than " + std::to_string(options.output_limit) +
			    " bytes: it writes without end (DOSBox was stopped then)";
		run.output = slurp(drive / "OUT.TXT").substr(0, options.output_limit);
		return run;
	}
	if (run.hung) {
		char limit[32];
		std::snprintf(limit, sizeof limit, "%.1f", options.program_limit_seconds);
		run.error = std::string("the program did not exit within ") + limit +
			    " s of its start (DOSBox was stopped then)";
		run.output = slurp(drive / "OUT.TXT");
		return run;
	}
	if (!p.started || p.timed_out || p.interrupted) {
		run.hung = p.timed_out && marks.start && !marks.end;
		run.error = p.timed_out ? did_not_exit(options.timeout_seconds, "DOSBox") : p.error;
		if (!p.started && !p.timed_out && !p.interrupted)
			run.error += " (is the dosbox package installed?)";
		return run;
	}
	if (!fs::exists(drive / "RC.TXT")) {
		run.error = "the batch file did not finish";
		return run;
	}
	std::string rc = slurp(drive / "RC.TXT");
	size_t digits = rc.find_first_not_of("0123456789");
	if (digits == 0 || digits == std::string::npos ||
	    rc.find_first_not_of(" \r\n", digits) != std::string::npos) {
		run.error = "no exit status in RC.TXT: \"" + rc + "\"";
		return run;
	}
	run.exit_status = std::stoi(rc.substr(0, digits));
	const long before = segment_in(drive / "SEG1.TXT"), after = segment_in(drive / "SEG2.TXT");
	run.resident = before >= 0 && after > before;
	run.kept_bytes = run.resident ? (after - before) * 16 : 0;
	if (!options.window)
		run.output = slurp(drive / "OUT.TXT");
	run.ran = true;
	return run;
}

} // namespace

DosboxRun run_dosbox(const fs::path &com, const DosboxOptions &options)
{
	DosboxRun run;
	std::string bytes;
	TempDir work;

	if (!read_com(com, bytes, run.error) || !work.make("dosbox", run.error))
		return run;
	run = run_in(bytes, options, work.path());
	/* where DOSBox failed, its log tells why; a program it stopped is not that */
	const bool failed = !run.ran && !run.writes_without_end && !run.hung;
	if (failed && !options.workdir.empty())
		run.error += "; see " + (options.workdir / "dosbox.log").string();
	else if (failed && !interrupted()) { /* the log goes with the folder: give its tail here */
		std::string log = slurp(work.path() / "dosbox.log");
		if (log.size() > 2000)
			log = "..." + log.substr(log.size() - 2000);
		if (!log.empty())
			run.error += "\nDOSBox's log:\n" + log;
	}
	keep(work.path(), options);
	return run;
}

} // namespace emu
