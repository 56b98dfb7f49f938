/*
 * Starting an emulator and waiting for it, shared by the harnesses: an
 * argument vector (no shell), standard input from /dev/null, its output
 * to a log, killed with the process that started it, and a time limit.
 */
#ifndef EMU_PROCESS_H
#define EMU_PROCESS_H

#include <filesystem>
#include <string>
#include <vector>

namespace emu {

struct ProcessRun {
	bool started = false;	/* the program was found and executed */
	bool timed_out = false; /* killed at the time limit */
	int exit_status = -1;	/* when it exited on its own; -1 if killed by a signal */
	int signal = 0;		/* the signal that ended it, if one did */
	std::string error;	/* why it did not start, or was not waited for */
};

/* Run argv[0] (looked up on PATH) with argv, the environment plus the
 * NAME=VALUE pairs in env, for at most timeout_seconds (0: no limit). */
ProcessRun run_process(const std::vector<std::string> &argv, const std::vector<std::string> &env,
		       const std::filesystem::path &log, int timeout_seconds);

/* The whole file's bytes; empty if it cannot be read. */
std::string slurp(const std::filesystem::path &p);

/* A new folder under the system's temporary one, named PREFIX.XXXXXX. */
bool make_temp_dir(const std::string &prefix, std::filesystem::path &dir, std::string &error);

} // namespace emu

#endif
