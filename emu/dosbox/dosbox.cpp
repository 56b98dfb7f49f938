#include "dosbox.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace emu {

namespace {

std::string slurp(const fs::path &p)
{
	std::ifstream f(p, std::ios::binary);
	std::ostringstream s;

	s << f.rdbuf();
	return s.str();
}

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

/* Start DOSBox with an argument vector (no shell) and wait, up to the timeout. */
bool run_process(const std::vector<std::string> &args, const fs::path &home, const fs::path &log,
		 bool window, int timeout_seconds, std::string &error)
{
	pid_t pid = fork();

	if (pid < 0) {
		error = std::string("fork: ") + std::strerror(errno);
		return false;
	}
	if (pid == 0) {
		std::vector<char *> argv;
		int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

		if (fd >= 0) {
			dup2(fd, 1);
			dup2(fd, 2);
		}
		setenv("HOME", home.c_str(), 1);
		if (!window) {
			setenv("SDL_VIDEODRIVER", "dummy", 1);
			setenv("SDL_AUDIODRIVER", "dummy", 1);
		}
		for (const std::string &a : args)
			argv.push_back(const_cast<char *>(a.c_str()));
		argv.push_back(nullptr);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
	int status = 0;
	while (waitpid(pid, &status, WNOHANG) == 0) {
		if (timeout_seconds > 0 && std::chrono::steady_clock::now() > until) {
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			error = "DOSBox did not finish within " + std::to_string(timeout_seconds) +
				" s";
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
		error = "could not start dosbox (is the package installed?)";
		return false;
	}
	return true;
}

} // namespace

DosboxRun run_dosbox(const fs::path &com, const DosboxOptions &options)
{
	DosboxRun run;
	fs::path work = options.workdir;

	if (!fs::is_regular_file(com)) {
		run.error = "no such program: " + com.string();
		return run;
	}
	if (work.empty()) {
		std::string tmpl = (fs::temp_directory_path() / "dosbox-XXXXXX").string();
		if (!mkdtemp(tmpl.data())) {
			run.error = std::string("mkdtemp: ") + std::strerror(errno);
			return run;
		}
		work = tmpl;
	}
	fs::path drive = work / "c";
	fs::remove_all(drive);
	fs::create_directories(drive);
	std::string name = dos_name(com);
	fs::copy_file(com, drive / name);
	spill(drive / "RUN.BAT", batch(name, options.window));
	spill(work / "dosbox.conf", config(options.window));

	auto started = std::chrono::steady_clock::now();
	std::vector<std::string> args = {"dosbox",
					 "-conf",
					 (work / "dosbox.conf").string(),
					 "-c",
					 "mount c " + drive.string(),
					 "-c",
					 "c:",
					 "-c",
					 "CALL RUN.BAT",
					 "-c",
					 "exit"};
	if (!run_process(args, work, work / "dosbox.log", options.window, options.timeout_seconds,
			 run.error))
		return run;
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

} // namespace emu
