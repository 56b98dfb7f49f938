#include "cleanup.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <sys/wait.h>
#include <vector>

namespace emu {

namespace fs = std::filesystem;

namespace {

struct Tracked {
	std::mutex m;
	std::vector<fs::path> folders;
	std::vector<pid_t> children;
};

/* never destroyed: a signal's thread may use it while main returns */
Tracked &tracked()
{
	static Tracked *t = new Tracked;
	return *t;
}

template <class T> void erase_one(std::vector<T> &v, const T &x)
{
	auto it = std::find(v.begin(), v.end(), x);
	if (it != v.end())
		v.erase(it);
}

} // namespace

void track_folder(const fs::path &dir)
{
	std::lock_guard<std::mutex> l(tracked().m);
	tracked().folders.push_back(dir);
}

void drop_folder(const fs::path &dir)
{
	std::lock_guard<std::mutex> l(tracked().m);
	erase_one(tracked().folders, dir);
}

void track_child(pid_t pid)
{
	std::lock_guard<std::mutex> l(tracked().m);
	tracked().children.push_back(pid);
}

pid_t reap_child(pid_t pid, int &status, int options, struct rusage &usage)
{
	std::lock_guard<std::mutex> l(tracked().m);
	pid_t r = wait4(pid, &status, options, &usage);
	if (r == pid)
		erase_one(tracked().children, pid);
	return r;
}

void end_all()
{
	Tracked &t = tracked();
	t.m.lock(); /* kept: nothing may start or be reaped after this */
	for (pid_t pid : t.children) {
		kill(-pid, SIGKILL); /* its group: the emulator and what it started */
		kill(pid, SIGKILL);
	}
	for (pid_t pid : t.children) {
		int status;
		while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
		}
	}
	t.children.clear();
	for (const fs::path &dir : t.folders) {
		std::error_code ec;
		fs::remove_all(dir, ec);
	}
	t.folders.clear();
}

} // namespace emu
