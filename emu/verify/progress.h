/*
 * What a verification is doing, as it does it, on a stream (stderr): a
 * line when a case starts, runs again or ends; on a terminal also a line
 * kept at the bottom with the elapsed time and the cases still running.
 */
#ifndef VERIFY_PROGRESS_H
#define VERIFY_PROGRESS_H

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace verify {

class Progress
{
public:
	/* live: redraw the bottom line in place (a terminal) */
	Progress(std::ostream &out, bool live);
	~Progress();
	Progress(const Progress &) = delete;
	Progress &operator=(const Progress &) = delete;

	void started(const std::string &name);
	void rerun(const std::string &name, const std::string &reason, double seconds);
	void ended(const std::string &name, const std::string &verdict, double seconds);

private:
	using Clock = std::chrono::steady_clock;
	void line(const std::string &text); /* with the lock held */
	void draw();			    /* with the lock held */
	void tick();

	std::ostream &out_;
	bool live_;
	Clock::time_point start_ = Clock::now();
	std::map<std::string, Clock::time_point> running_;
	std::mutex m_;
	std::condition_variable cv_;
	bool stop_ = false;
	std::thread ticker_;
};

} // namespace verify

#endif
