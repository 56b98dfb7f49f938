/*
 * QEMU's trace read as QEMU writes it: through a pipe (QEMU's log is its
 * descriptor 3), a line at a time into a TraceReader, by a thread of its
 * own, so that no trace reaches the disk unless it is to be kept.
 */
#ifndef EMU_TRACE_PIPE_H
#define EMU_TRACE_PIPE_H

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "trace_reader.h"

namespace emu {

class TracePipe
{
public:
	TracePipe() = default;
	TracePipe(const TracePipe &) = delete;
	TracePipe &operator=(const TracePipe &) = delete;
	~TracePipe();

	/* Make the pipe and start reading it, copying every byte to `keep`
	 * too unless it is empty; false and why if it could not. */
	bool start(const std::filesystem::path &keep, std::string &error);
	/* QEMU's run set up to write its trace here: its log (-D in argv) at
	 * its descriptor 3, which control hands it, and the library that has
	 * it written a block at a time (trace_buffer.cpp) in env, if found. */
	void hand_to(std::vector<std::string> &argv, std::vector<std::string> &env,
		     ProcessControl &control);
	/* Room for the program's accesses in this many bytes of trace (see
	 * TraceReader::expect_log_bytes); before start. */
	void expect_log_bytes(uint64_t bytes)
	{
		reader_.expect_log_bytes(bytes);
	}
	/* The bytes read so far. */
	uint64_t bytes() const
	{
		return bytes_.load(std::memory_order_relaxed);
	}
	/* Once QEMU has ended (its end of the pipe closed with it): wait for
	 * the last line; the program's trace. */
	ProgramTrace finish();

private:
	void read_all();
	void close_fds();

	int read_fd_ = -1, write_fd_ = -1;
	std::thread thread_;
	std::atomic<uint64_t> bytes_{0};
	TraceReader reader_;
	std::FILE *keep_ = nullptr;
};

} // namespace emu

#endif
