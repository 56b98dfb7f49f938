/*
 * Prints case events as lines and, when live, keeps a status line redrawn below them. The threads
 * that report cases and the ticker thread share the map of running cases and the stream under one
 * mutex, which line() and draw() expect to be held already.
 */
#include "progress.h"

#include "judge.h"

namespace verify {

namespace {

double seconds_since(std::chrono::steady_clock::time_point t)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

Progress::Progress(std::ostream &out, bool live) : out_(out), live_(live)
{
	if (live_)
		ticker_ = std::thread([this] { tick(); });
}

Progress::~Progress()
{
	{
		std::lock_guard<std::mutex> l(m_);
		stop_ = true;
		cv_.notify_all();
	}
	// Joined only after the block above has released the lock: tick() must take it again to see
	// stop_ and return.
	if (ticker_.joinable())
		ticker_.join();
	if (live_)
		out_ << "\r\033[K" << std::flush;
}

void Progress::started(const std::string &name)
{
	std::lock_guard<std::mutex> l(m_);
	running_[name] = Clock::now();
	line("start " + name);
}

void Progress::rerun(const std::string &name, const std::string &reason, double seconds)
{
	std::lock_guard<std::mutex> l(m_);
	line("again " + name + " after " + fixed(seconds, 1) + " s: " + reason);
}

void Progress::ended(const std::string &name, const std::string &verdict, double seconds)
{
	std::lock_guard<std::mutex> l(m_);
	running_.erase(name);
	line("end   " + name + ": " + verdict + ", " + fixed(seconds, 1) + " s");
}

void Progress::line(const std::string &text)
{
	std::string stamp = "[" + fixed(seconds_since(start_), 1) + " s] ";
	// The event overwrites the status line, and draw() then puts a fresh one below it.
	out_ << (live_ ? "\r\033[K" : "") << stamp << text << "\n";
	if (live_)
		draw();
	out_ << std::flush;
}

void Progress::draw()
{
	std::string s = "  " + fixed(seconds_since(start_), 1) + " s elapsed";
	if (!running_.empty()) {
		s += "; running:";
		for (const auto &r : running_)
			s += " " + r.first + " (" + fixed(seconds_since(r.second), 0) + " s)";
	}
	if (s.size() > 79) /* one terminal line, or \r cannot take it back */
		s = s.substr(0, 76) + "...";
	out_ << "\r\033[K" << s << std::flush;
}

void Progress::tick()
{
	std::unique_lock<std::mutex> l(m_);
	// The wait gives up the lock while it sleeps, so events can print between redraws, and it
	// returns true once stop_ is set, which ends the loop.
	while (!cv_.wait_for(l, std::chrono::milliseconds(250), [this] { return stop_; }))
		draw();
}

} // namespace verify
