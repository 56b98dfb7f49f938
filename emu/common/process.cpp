#include "process.h"

#include "cleanup.h"
#include "interrupt.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace emu {

namespace {

/* The file execvp would run, found here because the child may not allocate. */
std::string find_program(const std::string &name)
{
	if (name.find('/') != std::string::npos)
		return name;
	const char *path = std::getenv("PATH");
	std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
	size_t at = 0;

	for (;;) {
		size_t colon = dirs.find(':', at);
		std::string dir = dirs.substr(at, colon - at);
		std::string file = (dir.empty() ? "." : dir) + "/" + name;

		if (access(file.c_str(), X_OK) == 0)
			return file;
		if (colon == std::string::npos)
			return "";
		at = colon + 1;
	}
}

struct Fd {
	int fd = -1;
	Fd() = default;
	Fd(const Fd &) = delete;
	Fd &operator=(const Fd &) = delete;
	~Fd()
	{
		close();
	}
	void close()
	{
		if (fd >= 0)
			::close(fd);
		fd = -1;
	}
};

std::string why(const std::string &what)
{
	return what + ": " + std::strerror(errno);
}

/* How long a child asked to end (SIGTERM) has before SIGKILL. */
const std::chrono::milliseconds polite_grace(2000);

/* reap_child; with `group`, what is left of the child's process group is
 * killed first, once the child has exited: while it is a zombie, the
 * group's id is still its own, so the signal can reach no one else. */
pid_t reap(pid_t pid, int &status, int options, struct rusage &usage, bool group)
{
	siginfo_t info = {};
	if (group && waitid(P_PID, pid, &info, WEXITED | WNOWAIT | (options & WNOHANG)) == 0 &&
	    info.si_pid == pid)
		kill(-pid, SIGKILL);
	return reap_child(pid, status, options, usage);
}

/* Whether a process of the group still runs (a zombie does not). */
bool group_runs(pid_t group)
{
	std::error_code ec;
	for (const fs::directory_entry &e : fs::directory_iterator("/proc", ec)) {
		const std::string name = e.path().filename().string();
		if (name.find_first_not_of("0123456789") != std::string::npos)
			continue; /* not a process */
		/* stat: pid (comm) state ppid pgrp ...; comm may hold spaces; read
		 * plainly: it may vanish as it is read */
		char buf[512];
		int fd = open((e.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
		ssize_t n = fd < 0 ? -1 : read(fd, buf, sizeof buf - 1);
		if (fd >= 0)
			::close(fd);
		if (n <= 0)
			continue;
		const std::string stat(buf, n);
		size_t close = stat.rfind(')');
		if (close == std::string::npos || close + 2 >= stat.size())
			continue;
		char state = stat[close + 2];
		long ppid = 0, pgrp = 0;
		if (sscanf(stat.c_str() + close + 3, "%ld %ld", &ppid, &pgrp) == 2 &&
		    pgrp == group && state != 'Z' && state != 'X')
			return true;
	}
	return false;
}

/* Until the rest of a reaped child's group has ended (at most a second). */
void wait_group_gone(pid_t pid)
{
	for (int i = 0; i < 100 && kill(-pid, 0) == 0 && group_runs(pid); i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

/* End the child: a polite signal first when grace > 0, then SIGKILL. */
void end_child(pid_t pid, int &status, struct rusage &usage, std::chrono::milliseconds grace,
	       bool group)
{
	auto until = std::chrono::steady_clock::now() + grace;

	if (grace.count() > 0) {
		kill(pid, SIGTERM);
		for (;;) {
			pid_t r = reap(pid, status, WNOHANG, usage, group);
			if (r == pid)
				return;
			if ((r < 0 && errno != EINTR) || std::chrono::steady_clock::now() > until)
				break;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	}
	kill(pid, SIGKILL);
	while (reap(pid, status, 0, usage, group) < 0 && errno == EINTR) {
	}
}

/* argv and the environment as execve takes them, made before fork: the
 * child may not allocate. The strings stay the caller's. */
struct ExecVectors {
	std::vector<char *> argv, envp;

	ExecVectors(const std::vector<std::string> &args, const std::vector<std::string> &env)
	{
		for (const std::string &a : args)
			argv.push_back(const_cast<char *>(a.c_str()));
		argv.push_back(nullptr);
		for (char **e = environ; *e; e++) {
			bool replaced = false;
			for (const std::string &v : env) {
				size_t eq = v.find('=');
				replaced = replaced || (eq != std::string::npos &&
							!std::strncmp(*e, v.c_str(), eq + 1));
			}
			if (!replaced)
				envp.push_back(*e);
		}
		for (const std::string &v : env)
			envp.push_back(const_cast<char *>(v.c_str()));
		envp.push_back(nullptr);
	}
};

/* A child started, or why not. */
struct Spawned {
	pid_t pid = -1; /* -1: no child; error says why */
	std::string error;
	bool exec_failed = false; /* the child ran but could not exec: exec_errno */
	int exec_errno = 0;
};

/* Fork and exec `file` with standard input /dev/null and standard output
 * and error to `log`, in `cwd` (ours if empty), in a process group of its
 * own, killed when the thread that started it ends; returns once the exec
 * has happened or failed. */
Spawned spawn(const std::string &file, const ExecVectors &vec, const fs::path &log,
	      const std::string &cwd, int fd3, int fd4)
{
	Spawned s;
	/* a thread that waits for the stop signals blocks them; its child must
	 * not start with them blocked, or SIGTERM would not end it */
	sigset_t no_signals;
	sigemptyset(&no_signals);

	Fd in, out, report_r, report_w;
	int pipe_fds[2];
	if ((in.fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0) {
		s.error = why("/dev/null");
		return s;
	}
	if ((out.fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) < 0) {
		s.error = why(log.string());
		return s;
	}
	/* the child tells an exec failure through this pipe; exec closes it */
	if (pipe2(pipe_fds, O_CLOEXEC) < 0) {
		s.error = why("pipe");
		return s;
	}
	report_r.fd = pipe_fds[0];
	report_w.fd = pipe_fds[1];

	pid_t parent = getpid();
	pid_t pid = fork();
	if (pid < 0) {
		s.error = why("fork");
		return s;
	}
	if (pid == 0) {
		/* die with the thread that started us, so no emulator is left behind */
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (getppid() != parent)
			_exit(127);
		setpgid(0, 0);
		sigprocmask(SIG_SETMASK, &no_signals, nullptr);
		/* descriptors 3 and 4 last, through copies above them: `in`, `out`
		 * or the other one may be 3 or 4 until they are moved */
		int high3 = fd3 < 0 ? -1 : fcntl(fd3, F_DUPFD_CLOEXEC, 10);
		int high4 = fd4 < 0 ? -1 : fcntl(fd4, F_DUPFD_CLOEXEC, 10);
		if ((cwd.empty() || chdir(cwd.c_str()) == 0) && dup2(in.fd, 0) >= 0 &&
		    dup2(out.fd, 1) >= 0 && dup2(out.fd, 2) >= 0 &&
		    (fd3 < 0 || (high3 >= 0 && dup2(high3, 3) >= 0)) &&
		    (fd4 < 0 || (high4 >= 0 && dup2(high4, 4) >= 0)))
			execve(file.c_str(), vec.argv.data(), vec.envp.data());
		int e = errno;
		ssize_t n = write(report_w.fd, &e, sizeof(e));
		(void)n;
		_exit(127);
	}
	setpgid(pid, pid); /* also here: a kill of its group may come before it runs */
	track_child(pid);
	s.pid = pid;
	close(report_w.fd);
	report_w.fd = -1;

	ssize_t n;
	while ((n = read(report_r.fd, &s.exec_errno, sizeof(s.exec_errno))) < 0 && errno == EINTR) {
	}
	s.exec_failed = n == (ssize_t)sizeof(s.exec_errno);
	return s;
}

/* Wait for a spawned child to end, ending it at a signal to us, at the
 * time limit (0: none) or when watch says so; `name` for the messages. */
ProcessRun wait_for(const Spawned &s, const std::string &name, int timeout_seconds,
		    const std::function<bool()> &watch, bool group)
{
	ProcessRun run;
	const pid_t pid = s.pid;
	auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
	int status = 0;
	struct rusage usage = {};
	auto end_now = [&] { end_child(pid, status, usage, std::chrono::milliseconds(0), group); };
	for (;;) {
		pid_t r = reap(pid, status, WNOHANG, usage, group);

		if (r == pid)
			break;
		if (r < 0 && errno == EINTR)
			continue;
		if (r < 0) {
			run.error = why("waitpid");
			end_now();
			return run;
		}
		if (int sig = interrupted()) {
			end_now();
			run.started = !s.exec_failed;
			run.interrupted = sig;
			run.signal = SIGKILL;
			run.error = std::string("interrupted (") + strsignal(sig) + ")";
			return run;
		}
		if (timeout_seconds > 0 && std::chrono::steady_clock::now() > until) {
			/* politely first: QEMU then writes the rest of its trace */
			end_child(pid, status, usage, polite_grace, group);
			run.started = !s.exec_failed;
			run.timed_out = true;
			run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGTERM;
			run.error =
			    name + " did not end within " + std::to_string(timeout_seconds) + " s";
			return run;
		}
		if (watch && !s.exec_failed && !watch()) {
			end_child(pid, status, usage, polite_grace, group);
			run.stopped = true;
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	if (s.exec_failed) {
		run.error = "could not start " + name + ": " + std::strerror(s.exec_errno);
		return run;
	}
	run.started = true;
	run.max_rss_kb = usage.ru_maxrss;
	if (WIFEXITED(status))
		run.exit_status = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		run.signal = WTERMSIG(status);
	return run;
}

} // namespace

ProcessRun run_process(const std::vector<std::string> &args, const std::vector<std::string> &env,
		       const fs::path &log, int timeout_seconds, const ProcessControl &control)
{
	ProcessRun run;
	Fd fd3, fd4;
	fd3.fd = control.fd3; /* the child's copies are all it needs */
	fd4.fd = control.fd4;

	if (args.empty()) {
		run.error = "nothing to run";
		return run;
	}
	std::string file = find_program(args[0]);
	if (file.empty()) {
		run.error = "could not start " + args[0] + ": not found on PATH";
		return run;
	}
	Spawned s = spawn(file, ExecVectors(args, env), log, control.cwd.string(), fd3.fd, fd4.fd);
	fd3.close();
	fd4.close();
	if (s.pid < 0) {
		run.error = s.error;
		return run;
	}
	ProcessRun done = wait_for(s, args[0], timeout_seconds, control.watch, control.end_group);
	if (control.end_group)
		wait_group_gone(s.pid);
	return done;
}

std::string slurp(const fs::path &p)
{
	std::ifstream in(p, std::ios::binary);

	return std::string(std::istreambuf_iterator<char>(in), {});
}

bool make_temp_dir(const std::string &prefix, fs::path &dir, std::string &error)
{
	std::error_code ec;
	fs::path tmp = fs::temp_directory_path(ec);
	std::string t = ((ec ? fs::path("/tmp") : tmp) / (prefix + ".XXXXXX")).string();

	if (!mkdtemp(t.data())) {
		error = why("cannot make a folder like " + t);
		return false;
	}
	dir = t;
	return true;
}

TempDir::~TempDir()
{
	remove();
}

bool TempDir::make(const std::string &prefix, std::string &error)
{
	remove();
	if (!make_temp_dir(prefix, dir_, error))
		return false;
	track_folder(dir_); /* gone also when a signal ends us */
	return true;
}

void TempDir::remove()
{
	std::error_code ec;

	if (dir_.empty())
		return;
	fs::remove_all(dir_, ec);
	drop_folder(dir_);
	dir_.clear();
}

bool move_file(const fs::path &from, const fs::path &to)
{
	std::error_code ec;

	fs::rename(from, to, ec);
	if (!ec)
		return true;
	/* another file system: copy, then remove */
	if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
		return false;
	fs::remove(from, ec);
	return true;
}

} // namespace emu
