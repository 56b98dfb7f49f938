/*
 * Starting an emulator and waiting for it, shared by the harnesses: an
 * argument vector (no shell), standard input from /dev/null, its output
 * to a log, killed with the process that started it, and a time limit.
 */
#ifndef EMU_PROCESS_H
#define EMU_PROCESS_H

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace emu {

struct ProcessRun {
	bool started = false;	/* the program was found and executed */
	bool timed_out = false; /* ended at the time limit (SIGTERM, then SIGKILL) */
	int exit_status = -1;	/* when it exited on its own; -1 if killed by a signal */
	int signal = 0;		/* the signal that ended it, if one did */
	bool stopped = false;	/* ended because watch said so */
	int interrupted = 0;	/* ended because this signal came to us */
	std::string error;	/* why it did not start, or was not waited for */
	long max_rss_kb = 0;	/* its peak memory, or its children's if larger */
};

struct ProcessControl {
	std::filesystem::path cwd; /* where it runs; ours if empty */
	/* Asked every 10 ms while it runs; false ends it (SIGTERM, then SIGKILL). */
	std::function<bool()> watch;
	/* Descriptors the child gets as its descriptors 3 and 4 (-1: none),
	 * e.g. the ends of two pipes to talk with it while it runs; ours are
	 * closed once the child is started, or could not be. */
	int fd3 = -1;
	int fd4 = -1;
	/* What the child leaves in its process group when it ends (helpers
	 * that could still write in its folders) is killed, and gone, before
	 * run_process returns. */
	bool end_group = false;
};

/* Run argv[0] (looked up on PATH) with argv, the environment plus the
 * NAME=VALUE pairs in env, for at most timeout_seconds (0: no limit), in
 * a process group of its own (Ctrl-C on the terminal reaches only us).
 * A signal caught through catch_interrupts() ends it at once. */
ProcessRun run_process(const std::vector<std::string> &argv, const std::vector<std::string> &env,
		       const std::filesystem::path &log, int timeout_seconds,
		       const ProcessControl &control = {});

/* The whole file's bytes; empty if it cannot be read. */
std::string slurp(const std::filesystem::path &p);

/* A new folder under the system's temporary one, named PREFIX.XXXXXX. */
bool make_temp_dir(const std::string &prefix, std::filesystem::path &dir, std::string &error);

/* A folder of one run's own, removed with everything in it when this ends,
 * also by end_all() (cleanup.h). */
class TempDir
{
public:
	TempDir() = default;
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;
	~TempDir();
	bool make(const std::string &prefix, std::string &error);
	void remove();
	const std::filesystem::path &path() const
	{
		return dir_;
	}

private:
	std::filesystem::path dir_;
};

/* Move a file, also across file systems; false if it could not. */
bool move_file(const std::filesystem::path &from, const std::filesystem::path &to);

} // namespace emu

#endif
