/*
 * Keeps the latest stop signal in a flag for interrupted() to return.
 */
#include "interrupt.h"

#include <csignal>
#include <initializer_list>

namespace emu {

namespace {

// A type that a handler can write without a torn read.
volatile std::sig_atomic_t caught = 0;

void on_signal(int sig)
{
	caught = sig;
}

} // namespace

void catch_interrupts()
{
	struct sigaction sa = {};

	sa.sa_handler = on_signal;
	sigemptyset(&sa.sa_mask);
	for (int sig : {SIGINT, SIGTERM, SIGHUP})
		sigaction(sig, &sa, nullptr);
}

int interrupted()
{
	return caught;
}

} // namespace emu
