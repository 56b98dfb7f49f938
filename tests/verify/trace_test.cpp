/*
 * QEMU's trace log as read_trace takes it: markers (KEY, then the marker
 * byte) tell the stand-in's traffic from the program's; a write to port
 * 0x80 that is no such pair is the program's own.
 */
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "qemu.h"
#include "test_name.h"

namespace {

struct Access {
	bool write;
	unsigned port, value, size;
};

/* Not an access: IRQ 0's level, as the PIC tells it. */
const unsigned irq0_line = 0x10000;

std::string trace_line(int64_t us, const Access &a)
{
	char b[200];

	if (a.port == irq0_line)
		return "77@1000.000000:pic_set_irq master 1 irq 0 level " +
		       std::to_string(a.value) + "\n";
	std::snprintf(b, sizeof(b),
		      "77@%lld.%06lld:memory_region_ops_%s cpu 0 mr 0x5555 addr 0x%x value 0x%x "
		      "size %u name 'x'\n",
		      1000 + (long long)us / 1000000, (long long)us % 1000000,
		      a.write ? "write" : "read", a.port, a.value, a.size);
	return b;
}

const Access key = {true, 0x80, 0x5a, 1};

Access mark(unsigned v)
{
	return {true, 0x80, v, 1};
}

/* The stand-in starts the program, which makes `accesses`, then ends: by
 * default through INT 21h AH=4Ch. */
std::vector<Access> run_of(const std::vector<Access> &accesses,
			   const std::vector<Access> &end = {key, mark(0xb0), mark(0x4c),
							     mark(0x00), mark(0x00), key,
							     mark(0xa1), mark(0x00)})
{
	std::vector<Access> v = {
	    {true, 0x80, 0xa0, 1}, key, mark(0xa0)}; /* a bare A0: the BIOS's */

	v.insert(v.end(), accesses.begin(), accesses.end());
	v.insert(v.end(), end.begin(), end.end());
	return v;
}

/* The trace a log of these accesses, 3 µs apart, then `tail` as it
 * stands, gives. */
emu::ProgramTrace read_log(const std::vector<Access> &log, const std::string &tail = "")
{
	std::string path = testing::TempDir() + "trace_test_" + std::to_string(getpid()) + ".log";
	{
		std::ofstream f(path);
		int64_t us = 0;
		for (const Access &a : log)
			f << trace_line(us += 3, a);
		f << tail;
	}
	emu::ProgramTrace t;
	std::string error;
	EXPECT_TRUE(emu::read_trace(path, t, error)) << error;
	std::remove(path.c_str());
	return t;
}

struct LogRow {
	const char *what;
	std::vector<Access> accesses; /* the program's, between start and exit */
	size_t ports;		      /* accesses taken as the program's */
	int wide;		      /* of them, the index of one wider than a byte, or -1 */
};

const Access pit_read = {false, 0x40, 0x12, 1};

const LogRow log_rows[] = {
    {"a read of counter 0", {pit_read}, 1, -1},
    {"an I/O delay write of C0 to port 0x80", {mark(0xc0), pit_read}, 2, -1},
    {"an I/O delay write of the key alone", {key, pit_read}, 2, -1},
    {"the key twice, then the tick's marker",
     {key, key, mark(0xc0), pit_read, key, mark(0xc1)},
     1,
     -1},
    {"a tick bracket hides the BIOS's accesses",
     {key, mark(0xc0), {true, 0x20, 0x20, 1}, key, mark(0xc1), pit_read},
     1,
     -1},
    {"a 16-bit write to port 0x80 is no marker", {{true, 0x80, 0x5a, 2}, mark(0xc0)}, 2, 0},
    {"a 16-bit read", {{false, 0x42, 0x1234, 2}}, 1, 0},
    /* QEMU logs a wider access to the timer as byte accesses to the next ports */
    {"a 16-bit read of counter 0, logged as two bytes",
     {pit_read, {false, 0x41, 0x34, 1}, pit_read},
     2,
     0},
    {"a 16-bit write to port 0x42, logged as two bytes",
     {pit_read, {true, 0x42, 0x7b, 1}, {true, 0x43, 0x05, 1}},
     2,
     1},
    {"a 32-bit read of counter 0, logged as four bytes",
     {{false, 0x40, 1, 1}, {false, 0x41, 2, 1}, {false, 0x42, 3, 1}, {false, 0x43, 4, 1}},
     1,
     0},
    {"two reads of counter 0 stay two", {pit_read, pit_read}, 2, -1},
    {"a read then a write of the next port stay two", {pit_read, {true, 0x41, 0x12, 1}}, 2, -1},
    {"an interrupt's level between keeps them apart",
     {pit_read, {false, irq0_line, 1, 0}, {false, 0x41, 0x34, 1}},
     2,
     -1},
};

class ReadTrace : public testing::TestWithParam<LogRow>
{
};

TEST_P(ReadTrace, TellsTheProgramsAccessesFromMarkers)
{
	emu::ProgramTrace t = read_log(run_of(GetParam().accesses));

	EXPECT_TRUE(t.started);
	EXPECT_EQ(t.end, emu::End::exit);
	ASSERT_EQ(t.dos.size(), 1u);
	EXPECT_EQ(t.dos[0].ah, 0x4c);
	ASSERT_EQ(t.ports.size(), GetParam().ports);
	for (size_t i = 0; i < t.ports.size(); i++)
		EXPECT_EQ(t.ports[i].size == 1, (int)i != GetParam().wide) << i;
}

void PrintTo(const LogRow &r, std::ostream *o)
{
	*o << r.what;
}

INSTANTIATE_TEST_SUITE_P(Logs, ReadTrace, testing::ValuesIn(log_rows),
			 [](const testing::TestParamInfo<LogRow> &i) {
				 return test_name(i.param.what);
			 });

/* The stand-in's clock: A2, its own latch of counter 0 and two reads,
 * then the count's bytes and the BIOS tick's. */
std::vector<Access> clock_reading()
{
	return {key,
		mark(0xa2),
		{true, 0x43, 0x00, 1},
		{false, 0x40, 0x34, 1},
		{false, 0x40, 0x12, 1},
		mark(0x34),
		mark(0x12),
		mark(0x25),
		mark(0x00)};
}

/* Each way of ending, the stand-in's clock read as it ends. */
struct EndRow {
	const char *what;
	std::vector<Access> end;
	uint8_t code;
	size_t dos_calls;
};

std::vector<Access> dos_exit(uint8_t ah, uint8_t al)
{
	std::vector<Access> v = {key, mark(0xb0), mark(ah), mark(al), mark(0)}, c = clock_reading();
	v.insert(v.end(), c.begin(), c.end());
	v.insert(v.end(), c.begin(), c.end());
	for (Access a : {key, mark(0xa1), mark(ah ? al : 0)})
		v.push_back(a);
	return v;
}

std::vector<Access> int20_exit()
{
	std::vector<Access> v = clock_reading();
	for (Access a : {key, mark(0xa1), mark(0)})
		v.push_back(a);
	return v;
}

const EndRow end_rows[] = {
    {"INT 21h AH=4Ch", dos_exit(0x4c, 3), 3, 1},
    {"INT 21h AH=00h", dos_exit(0x00, 3), 0, 1},
    {"INT 20h, or a RET to it", int20_exit(), 0, 0},
};

class ReadTraceEnd : public testing::TestWithParam<EndRow>
{
};

TEST_P(ReadTraceEnd, TheStandinsClockIsNotTheProgramsAccess)
{
	emu::ProgramTrace t = read_log(run_of({pit_read}, GetParam().end));

	EXPECT_EQ(t.end, emu::End::exit);
	EXPECT_EQ(t.code, GetParam().code);
	EXPECT_EQ(t.dos.size(), GetParam().dos_calls);
	ASSERT_EQ(t.ports.size(), 1u)
	    << "the last taken as the program's: port " << std::hex << t.ports.back().port;
	EXPECT_TRUE(t.last.taken);
	EXPECT_EQ(t.last.count, 0x1234);
	EXPECT_EQ(t.last.tick, 0x25);
}

void PrintTo(const EndRow &r, std::ostream *o)
{
	*o << r.what;
}

INSTANTIATE_TEST_SUITE_P(Ends, ReadTraceEnd, testing::ValuesIn(end_rows),
			 [](const testing::TestParamInfo<EndRow> &i) {
				 return test_name(i.param.what);
			 });

/* A killed QEMU's trace ends where its last block did, in a line: that
 * part of a line is none, though its fields up to there would read. */
TEST(ReadTrace, ALastLineCutShortIsNoLine)
{
	for (const char *cut : {"77@1000.000000:pic_set_irq master 1 irq 0 level ",
				"77@1000.000001:memory_region_ops_write cpu 0 mr 0x5555 addr 0x61 "
				"value 0x3 size 1"}) {
		SCOPED_TRACE(cut);
		/* started, IRQ 0 high, one read; no exit */
		emu::ProgramTrace t = read_log(
		    {{true, 0x80, 0xa0, 1}, key, mark(0xa0), {false, irq0_line, 1, 1}, pit_read},
		    cut);
		EXPECT_EQ(t.edges.falls, 0u);
		ASSERT_EQ(t.ports.size(), 1u);
		EXPECT_EQ(t.ports[0].port, 0x40);
	}
}

/* C2 in the BIOS's bracket: the program asked the BIOS's INT 15h wait there. */
TEST(ReadTrace, TellsTheBiosWaitOnlyInTheBiosBracket)
{
	emu::ProgramTrace in = read_log(
	    run_of({pit_read, key, mark(0xc0), key, mark(0xc2), key, mark(0xc1), pit_read}));
	EXPECT_EQ(in.bios_waits, std::vector<size_t>{1});
	EXPECT_EQ(in.ports.size(), 2u);

	emu::ProgramTrace out = read_log(run_of({pit_read, key, mark(0xc2)}));
	EXPECT_TRUE(out.bios_waits.empty());
	EXPECT_EQ(out.ports.size(), 3u) << "a program's own writes to port 0x80";
}

/* The INT 23h default's marker: A3, then what the program's handler changed. */
TEST(ReadTrace, CtrlCEndTellsWhetherTheHandlerChangedTheState)
{
	for (unsigned changes : {0u, 1u, 2u, 4u, 7u}) {
		SCOPED_TRACE(changes);
		emu::ProgramTrace t =
		    read_log(run_of({pit_read}, {key, mark(0xa3), mark(changes)}));

		EXPECT_EQ(t.end, emu::End::ctrl_c);
		EXPECT_EQ(t.int23_changes, changes);
		EXPECT_EQ(t.int23_changed_state, changes != 0);
		EXPECT_EQ(t.ports.size(), 1u);
	}
}

/* The stand-in's A2: counter 0's count, then the BIOS tick's low word,
 * here as a DOS call begins. */
TEST(ReadTrace, AClockReadingHoldsTheCountAndTheTick)
{
	emu::ProgramTrace t =
	    read_log(run_of({pit_read}, {key, mark(0xb0), mark(0x4c), mark(0x00), mark(0x00), key,
					 mark(0xa2), mark(0x34), mark(0x12), mark(0x25), mark(0x01),
					 key, mark(0xa1), mark(0x00)}));

	ASSERT_EQ(t.dos.size(), 1u);
	EXPECT_TRUE(t.dos[0].begin.taken);
	EXPECT_EQ(t.dos[0].begin.count, 0x1234);
	EXPECT_EQ(t.dos[0].begin.tick, 0x125);
	EXPECT_EQ(t.end, emu::End::exit);
	EXPECT_EQ(t.ports.size(), 1u);
}

/* The stand-in's own ends of a run: a write past its bound, inside the
 * INT 21h call that asked for it, a DOS call past the stand-in's count of
 * them, and a CPU exception the program left
 * unhandled, with its vector and CS:IP; nothing after either is read. */
TEST(ReadTrace, StandinStopsTellWhyAndWhere)
{
	const std::vector<Access> write_call = {key, mark(0xb0), mark(0x40), mark(0x00),
						mark(0x01)};
	std::vector<Access> writes = write_call;
	writes.insert(writes.end(), {key, mark(0xa6), pit_read});
	emu::ProgramTrace t = read_log(run_of({pit_read}, writes));
	EXPECT_EQ(t.end, emu::End::writes_without_end);
	EXPECT_EQ(t.ports.size(), 1u);
	ASSERT_EQ(t.dos.size(), 1u);
	EXPECT_EQ(t.dos[0].ah, 0x40);

	std::vector<Access> calls = write_call;
	calls.insert(calls.end(), {key, mark(0xa7), pit_read});
	t = read_log(run_of({pit_read}, calls));
	EXPECT_EQ(t.end, emu::End::dos_calls_without_end);
	EXPECT_EQ(t.ports.size(), 1u);

	t = read_log(run_of({pit_read}, {key, mark(0xa5), mark(0x06), mark(0x2c), mark(0x01),
					 mark(0x00), mark(0x10), pit_read}));
	EXPECT_EQ(t.end, emu::End::cpu_fault);
	EXPECT_EQ(t.cpu_fault_vector, 6);
	EXPECT_EQ(t.cpu_fault_ip, 0x012c);
	EXPECT_EQ(t.cpu_fault_cs, 0x1000);
	EXPECT_EQ(t.ports.size(), 1u);
}

} // namespace
