/*
 * Ctrl-C, a hang-up or a kill while a verification runs: the emulators
 * are ended, their temporary folders and the half-made run folder are
 * removed, and the verifier exits with status 2. Made before any thread, which inherit the
 * blocked signals, so one thread alone takes them.
 */
#ifndef VERIFY_INTERRUPT_GUARD_H
#define VERIFY_INTERRUPT_GUARD_H

#include <filesystem>
#include <mutex>
#include <string>

namespace verify {

class RemoveOnInterrupt
{
public:
	explicit RemoveOnInterrupt(const std::string &tool); /* the name it tells */
	RemoveOnInterrupt(const RemoveOnInterrupt &) = delete;
	RemoveOnInterrupt &operator=(const RemoveOnInterrupt &) = delete;

	/* What to remove: the run's folder, and its parent if that is then empty. */
	void guard(const std::filesystem::path &dir);
	/* The run is done: its folder stays. */
	void release();

private:
	void wait();

	std::mutex m_;
	std::filesystem::path dir_;
	std::string tool_;
};

} // namespace verify

#endif
