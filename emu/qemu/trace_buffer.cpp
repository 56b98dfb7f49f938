/*
 * Preloaded into QEMU (LD_PRELOAD) by the harness: QEMU's trace of port
 * accesses written a buffer at a time, not a line at a time. QEMU flushes
 * its log after every line, one write(2) per port access: two thirds of a
 * traced run's time when a program polls a port flat out. Here a flush of
 * the trace does nothing; the C library writes the trace as its buffer
 * fills and whole at exit (QEMU ends on SIGTERM by exit(), which flushes
 * it). The trace is the file PITTRACE_FILE names; every other stream is
 * flushed as asked.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "next_definition.h"

namespace {

using FlushFn = int (*)(FILE *);

/* A stream and its descriptor, as last judged: a FILE's memory can come
 * back for another file once the first is closed. */
struct Judged {
	std::atomic<FILE *> stream{nullptr};
	std::atomic<int> fd{-1};

	bool is(FILE *f) const
	{
		return f == stream.load(std::memory_order_relaxed) &&
		       fileno(f) == fd.load(std::memory_order_relaxed);
	}
	void set(FILE *f)
	{
		fd.store(fileno(f), std::memory_order_relaxed);
		stream.store(f, std::memory_order_relaxed);
	}
};

Judged trace_stream, other_stream;

bool same_file(const char *path, int fd)
{
	struct stat a {
	};
	struct stat b {
	};
	return path && fd >= 0 && stat(path, &a) == 0 && fstat(fd, &b) == 0 &&
	       a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool is_trace(FILE *f)
{
	if (trace_stream.is(f))
		return true;
	if (other_stream.is(f))
		return false;
	const bool trace = same_file(std::getenv("PITTRACE_FILE"), fileno(f));
	(trace ? trace_stream : other_stream).set(f);
	return trace;
}

emu::NextDefinition<FlushFn> real_fflush("fflush");

} // namespace

extern "C" int fflush(FILE *f)
{
	if (f && is_trace(f))
		return 0;
	FlushFn flush = real_fflush.get();
	return flush ? flush(f) : EOF;
}
