/* QEMU's trace written a buffer at a time (emu/qemu/trace_buffer.cpp):
 * the trace's flushes do nothing, every other stream's still write, and
 * the trace is whole once the process exits. */
#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "process.h"

namespace {

using TraceBuffer = TempFolder;

/* The probe's two sizes after its flushes, and the trace's text at its exit. */
struct Probe {
	std::string sizes, trace;
};

Probe run_probe(const std::filesystem::path &dir, const std::vector<std::string> &env)
{
	emu::ProcessRun run = emu::run_process(
	    {TRACE_BUFFER_PROBE, (dir / "trace.log").string(), (dir / "other.log").string()}, env,
	    dir / "stdout.txt", 20);
	EXPECT_EQ(run.exit_status, 0) << run.error;
	return {emu::slurp(dir / "stdout.txt"), emu::slurp(dir / "trace.log")};
}

TEST_F(TraceBuffer, OnlyTheTracesFlushesWaitForTheBufferOrTheExit)
{
	const std::string trace = (dir / "trace.log").string();
	Probe plain = run_probe(dir, {});
	EXPECT_EQ(plain.sizes, "11 11\n") << "each flush writes, as the C library does";

	Probe buffered = run_probe(
	    dir, {std::string("LD_PRELOAD=") + QEMU_TRACE_BUFFER, "PITTRACE_FILE=" + trace});
	EXPECT_EQ(buffered.sizes, "0 11\n");
	EXPECT_EQ(buffered.trace, "trace line\n");
}

TEST_F(TraceBuffer, AnotherFileThanTheNamedOneIsFlushedAsAsked)
{
	Probe p = run_probe(dir, {std::string("LD_PRELOAD=") + QEMU_TRACE_BUFFER,
				  "PITTRACE_FILE=" + (dir / "elsewhere.log").string()});
	EXPECT_EQ(p.sizes, "11 11\n");
}

} // namespace
