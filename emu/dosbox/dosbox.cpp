#include "dosbox.h"

#include <cctype>
#include <chrono>
#include <fstream>
#include <vector>

#include "process.h"

namespace fs = std::filesystem;

namespace emu {

namespace {

void spill(const fs::path &p, const std::string &text)
{
	std::ofstream(p, std::ios::binary) << text;
}

/* The program's name on drive C: its own if it is a plain 8.3 .COM name. */
std::string dos_name(const fs::path &com)
{
	std::string stem = com.stem().string(), ext = com.extension().string();
	bool plain = !stem.empty() && stem.size() <= 8;

	for (char &c : stem) {
		c = (char)std::toupper((unsigned char)c);
		plain = plain && (std::isalnum((unsigned char)c) || c == '_' || c == '-');
	}
	for (char &c : ext)
		c = (char)std::toupper((unsigned char)c);
	return plain && ext == ".COM" ? stem + ext : "PROGRAM.COM";
}

/* RC.TXT gets the exit status: each true test raises RC, and redirection
 * (which DOS applies even when the IF fails) comes only at the end. */
std::string batch(const std::string &name, bool window)
{
	std::string b = "@ECHO OFF\r\n";

	if (window) /* the screen shows the captions in code page 866 */
		b += "KEYB RU 866 > NUL\r\nCLS\r\n";
	b += window ? name + "\r\n" : name + " > OUT.TXT\r\n";
	for (int n = 0; n < 256; n++)
		b += "IF ERRORLEVEL " + std::to_string(n) + " SET RC=" + std::to_string(n) + "\r\n";
	b += "ECHO %RC% > RC.TXT\r\n";
	if (window)
		b += "ECHO.\r\nECHO Exit status: %RC%\r\nPAUSE\r\n";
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

DosboxRun run_in(const fs::path &com, const DosboxOptions &options, const fs::path &work)
{
	DosboxRun run;
	std::error_code ec;

	/* DOSBox's MOUNT takes the folder in double quotes, which it cannot hold */
	if (work.string().find('"') != std::string::npos) {
		run.error = "DOSBox cannot mount a folder whose path holds '\"': " + work.string();
		return run;
	}
	fs::path drive = work / "c";
	std::string name = dos_name(com);
	fs::remove_all(drive, ec);
	if (!fs::create_directories(drive, ec) || !fs::copy_file(com, drive / name, ec)) {
		run.error = "cannot lay out drive C: in " + drive.string() + ": " + ec.message();
		return run;
	}
	spill(drive / "RUN.BAT", batch(name, options.window));
	spill(work / "dosbox.conf", config(options.window));

	auto started = std::chrono::steady_clock::now();
	std::vector<std::string> args = {"dosbox",
					 "-conf",
					 (work / "dosbox.conf").string(),
					 "-c",
					 "mount c \"" + drive.string() + "\"",
					 "-c",
					 "c:",
					 "-c",
					 "CALL RUN.BAT",
					 "-c",
					 "exit"};
	std::vector<std::string> env = {"HOME=" + work.string()};
	if (!options.window) {
		env.push_back("SDL_VIDEODRIVER=dummy");
		env.push_back("SDL_AUDIODRIVER=dummy");
	}
	ProcessRun p = run_process(args, env, work / "dosbox.log", options.timeout_seconds);
	if (!p.started || p.timed_out) {
		run.error = p.error;
		if (!p.started && !p.timed_out)
			run.error += " (is the dosbox package installed?)";
		return run;
	}
	run.seconds =
	    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

	if (!fs::exists(drive / "RC.TXT")) {
		run.error = "the batch file did not finish; see " + (work / "dosbox.log").string();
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
	if (!options.window)
		run.output = slurp(drive / "OUT.TXT");
	run.ran = true;
	return run;
}

} // namespace

DosboxRun run_dosbox(const fs::path &com, const DosboxOptions &options)
{
	DosboxRun run;
	fs::path work = options.workdir;
	std::error_code ec;

	if (!fs::is_regular_file(com, ec)) {
		run.error = "no such program: " + com.string();
		return run;
	}
	if (!work.empty())
		return run_in(com, options, work);
	/* a folder of our own: gone when we return, so its log goes into the error */
	if (!make_temp_dir("dosbox", work, run.error))
		return run;
	run = run_in(com, options, work);
	if (!run.ran) {
		std::string log = slurp(work / "dosbox.log");
		if (log.size() > 2000)
			log = "..." + log.substr(log.size() - 2000);
		if (!log.empty())
			run.error += "\nDOSBox's log:\n" + log;
	}
	fs::remove_all(work, ec);
	return run;
}

} // namespace emu
