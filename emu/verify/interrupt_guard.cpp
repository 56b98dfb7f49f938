#include "interrupt_guard.h"

#include "cleanup.h"

#include <csignal>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace verify {

namespace fs = std::filesystem;

namespace {

sigset_t stop_signals()
{
	sigset_t s;
	sigemptyset(&s);
	sigaddset(&s, SIGINT);
	sigaddset(&s, SIGTERM);
	sigaddset(&s, SIGHUP);
	return s;
}

} // namespace

RemoveOnInterrupt::RemoveOnInterrupt(const std::string &tool) : tool_(tool)
{
	sigset_t s = stop_signals();
	pthread_sigmask(SIG_BLOCK, &s, nullptr);
	std::thread([this] { wait(); }).detach();
}

void RemoveOnInterrupt::guard(const fs::path &dir)
{
	std::lock_guard<std::mutex> l(m_);
	dir_ = dir;
}

void RemoveOnInterrupt::release()
{
	std::lock_guard<std::mutex> l(m_);
	dir_.clear();
}

void RemoveOnInterrupt::wait()
{
	sigset_t s = stop_signals();
	int sig = 0;
	if (sigwait(&s, &sig) != 0)
		return;
	std::lock_guard<std::mutex> l(m_); /* held to the end: no release after this */
	std::cerr << "\n" << tool_ << ": stopped by signal " << sig;
	/* the emulators first, so that none still writes; then their folders */
	emu::end_all();
	if (!dir_.empty()) {
		std::error_code ec;
		fs::remove_all(dir_, ec);
		fs::remove(dir_.parent_path(), ec); /* only if empty */
		std::cerr << "; removed " << dir_.string();
	}
	std::cerr << std::endl;
	_exit(2);
}

} // namespace verify
