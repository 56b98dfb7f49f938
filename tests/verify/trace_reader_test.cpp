/*
 * The trace reader fed one line at a time: what each of the stand-in's
 * markers does to the program's trace, and IRQ 0's level changes.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <string>

#include "trace_reader.h"

namespace {

/* A log, line by line, as QEMU writes it. */
class Log
{
public:
	Log &port(bool write, unsigned port, unsigned value, unsigned size = 1)
	{
		char b[200];
		std::snprintf(b, sizeof b,
			      "77@1000.%06u:memory_region_ops_%s cpu 0 mr 0x5555 addr 0x%x value "
			      "0x%x size %u name 'x'\n",
			      n_++, write ? "write" : "read", port, value, size);
		reader_.feed(b);
		return *this;
	}
	Log &in(unsigned port, unsigned value = 0x12)
	{
		return this->port(false, port, value);
	}
	/* the key, the marker byte, then its bytes, all to port 0x80 */
	Log &mark(unsigned marker, std::initializer_list<unsigned> bytes = {})
	{
		port(true, 0x80, 0x5a).port(true, 0x80, marker);
		for (unsigned b : bytes)
			port(true, 0x80, b);
		return *this;
	}
	Log &irq0(int level)
	{
		reader_.feed(("77@1000.000000:pic_set_irq master 1 irq 0 level " +
			      std::to_string(level) + "\n")
				 .c_str());
		return *this;
	}
	bool ended() const
	{
		return reader_.ended();
	}
	emu::ProgramTrace finish()
	{
		return reader_.finish();
	}

private:
	emu::TraceReader reader_;
	unsigned n_ = 0;
};

TEST(TraceMarker, StartA0MakesWhatFollowsTheProgramsOwn)
{
	Log log;
	log.in(0x61).port(true, 0x80, 0xa0); /* the BIOS's, and a bare A0 */
	log.mark(0xa0).in(0x40, 0x34);
	emu::ProgramTrace t = log.finish();

	EXPECT_TRUE(t.started);
	ASSERT_EQ(t.ports.size(), 1u);
	EXPECT_EQ(t.ports[0].port, 0x40);
	EXPECT_EQ(t.ports[0].value, 0x34);
	EXPECT_EQ(t.end, emu::End::none);
}

TEST(TraceMarker, ExitA1EndsTheRunWithItsCode)
{
	Log log;
	log.mark(0xa0).in(0x40).mark(0xa1, {0x2a});
	EXPECT_TRUE(log.ended());
	log.in(0x61); /* after the end: not the program's */
	emu::ProgramTrace t = log.finish();

	EXPECT_EQ(t.end, emu::End::exit);
	EXPECT_EQ(t.code, 0x2a);
	EXPECT_EQ(t.ports.size(), 1u);
}

/* INT 27h from the program, INT 21h AH=31h in a DOS call: ended, staying
 * resident, with the code; nothing after it is the program's. */
TEST(TraceMarker, ResidentA8EndsTheRunWithItsCode)
{
	Log int27;
	int27.mark(0xa0).in(0x40).mark(0xa2, {0, 0, 0, 0}).mark(0xa8, {0x00});
	EXPECT_TRUE(int27.ended());
	int27.in(0x61);
	emu::ProgramTrace t = int27.finish();
	EXPECT_EQ(t.end, emu::End::resident);
	EXPECT_EQ(t.code, 0);
	EXPECT_EQ(t.ports.size(), 1u);

	Log int21;
	int21.mark(0xa0).in(0x40).mark(0xb0, {0x31, 0x07, 0x00}).mark(0xa8, {0x07});
	t = int21.finish();
	EXPECT_EQ(t.end, emu::End::resident);
	EXPECT_EQ(t.code, 7);
	EXPECT_EQ(t.ports.size(), 1u);
}

/* At the exit, after an INT 21h's marker or a program's own INT 20h. */
TEST(TraceMarker, VectorA4NamesEachVectorLeftChanged)
{
	Log dos;
	dos.mark(0xa0).in(0x40).mark(0xb0, {0x4c, 0x00, 0x00}).mark(0xa4, {0x60});
	dos.mark(0xa4, {0x08}).mark(0xa1, {0x00});
	emu::ProgramTrace t = dos.finish();
	EXPECT_EQ(t.vectors_changed, (std::vector<uint8_t>{0x60, 0x08}));
	EXPECT_EQ(t.end, emu::End::exit);
	EXPECT_EQ(t.ports.size(), 1u);

	Log int20;
	int20.mark(0xa0).in(0x40).mark(0xa4, {0x1c}).mark(0xa1, {0x00});
	t = int20.finish();
	EXPECT_EQ(t.vectors_changed, std::vector<uint8_t>{0x1c});
	EXPECT_EQ(t.ports.size(), 1u);
}

TEST(TraceMarker, ClockA2IsTheStartOrADosCallsBeginAndEnd)
{
	Log log;
	log.irq0(0).mark(0xa2, {0x34, 0x12, 0x25, 0x00}).mark(0xa0).irq0(1).in(0x40).in(0x40);
	log.mark(0xb0, {0x40, 0x00, 0x01}).mark(0xa2, {0x00, 0x80, 0x26, 0x00}).irq0(0);
	/* the stand-in's latch and reads come between the marker and the
	 * count, then the BIOS tick; the reading's edges are those at the latch */
	log.mark(0xa2).port(true, 0x43, 0x00).in(0x40).irq0(1).in(0x40);
	log.port(true, 0x80, 0xff).port(true, 0x80, 0x7f).port(true, 0x80, 0x26);
	log.port(true, 0x80, 0x01).mark(0xb1);
	emu::ProgramTrace t = log.finish();

	EXPECT_TRUE(t.start.taken);
	EXPECT_EQ(t.start.count, 0x1234);
	EXPECT_EQ(t.start.before, 0u);
	EXPECT_EQ(t.start.tick, 0x25);
	ASSERT_EQ(t.dos.size(), 1u);
	const emu::DosCall &d = t.dos[0];
	EXPECT_EQ(d.begin.count, 0x8000);
	EXPECT_EQ(d.begin.before, 2u);
	EXPECT_EQ(d.begin.edges.rises, 1u);
	EXPECT_EQ(d.begin.edges.falls, 0u);
	EXPECT_EQ(d.end.count, 0x7fff);
	EXPECT_EQ(d.begin.tick, 0x26);
	EXPECT_EQ(d.end.tick, 0x126);
	EXPECT_EQ(d.end.edges.falls, 1u);
	EXPECT_EQ(d.end.edges.rises, 1u) << "the rise after the latch is not the reading's";
	EXPECT_EQ(t.edges.rises, 2u);
	EXPECT_EQ(t.last.count, 0x7fff);
	EXPECT_EQ(t.ports.size(), 2u) << "the readings are the stand-in's";
}

TEST(TraceMarker, BreakA3EndsTheRunByCtrlC)
{
	Log log;
	log.mark(0xa0).in(0x40).mark(0xa3, {0x05});
	emu::ProgramTrace t = log.finish();

	EXPECT_EQ(t.end, emu::End::ctrl_c);
	EXPECT_EQ(t.int23_changes, 0x05);
	EXPECT_TRUE(t.int23_changed_state);
}

TEST(TraceMarker, DosB0IsACallWhoseOutputIsTheDebugConsoles)
{
	Log log;
	log.mark(0xa0).in(0x40).mark(0xb0, {0x40, 0x07, 0x01});
	log.port(true, 0xe9, 'h').port(true, 0xe9, 'i').in(0x21); /* the stand-in's */
	log.mark(0xb1);
	emu::ProgramTrace t = log.finish();

	ASSERT_EQ(t.dos.size(), 1u);
	EXPECT_EQ(t.dos[0].ah, 0x40);
	EXPECT_EQ(t.dos[0].al, 0x07);
	EXPECT_EQ(t.dos[0].bl, 0x01);
	EXPECT_EQ(t.dos[0].before, 1u);
	EXPECT_EQ(t.dos[0].out, "hi");
	EXPECT_EQ(t.ports.size(), 1u);
}

TEST(TraceMarker, DosEndB1GivesTheAccessesBackToTheProgram)
{
	Log log;
	log.mark(0xa0).mark(0xb0, {0x30, 0x00, 0x00}).mark(0xb1);
	log.port(true, 0xe9, 'x').in(0x61);
	emu::ProgramTrace t = log.finish();

	ASSERT_EQ(t.dos.size(), 1u);
	EXPECT_EQ(t.dos[0].out, "");
	ASSERT_EQ(t.ports.size(), 2u) << "the program's own write to 0xE9 and its read";
	EXPECT_EQ(t.ports[0].port, 0xe9);
	EXPECT_EQ(t.ports[1].port, 0x61);
}

TEST(TraceMarker, BiosC0AndC1NestAndHideTheBiossAccesses)
{
	Log log;
	log.mark(0xa0).mark(0xc0).in(0x20).mark(0xc0).in(0x21).mark(0xc1);
	log.in(0x40).mark(0xc1).in(0x61); /* still the outer bracket, then the program */
	emu::ProgramTrace t = log.finish();

	ASSERT_EQ(t.ports.size(), 1u);
	EXPECT_EQ(t.ports[0].port, 0x61);
}

TEST(TraceMarker, UnsupportedEENamesTheCall)
{
	Log log;
	log.mark(0xa0).mark(0xb0, {0x44, 0x01, 0x01}).mark(0xee, {0x44, 0x01});
	emu::ProgramTrace t = log.finish();

	EXPECT_EQ(t.end, emu::End::unsupported);
	EXPECT_EQ(t.unsupported_ax, 0x4401);
}

TEST(TraceMarker, FailedEFIsTheStandInsBeforeTheStart)
{
	Log log;
	log.mark(0xef, {0x03});
	emu::ProgramTrace t = log.finish();

	EXPECT_FALSE(t.started);
	EXPECT_EQ(t.end, emu::End::standin_failed);
	EXPECT_EQ(t.standin_error, 0x03);
}

TEST(TraceMarker, CpuFaultA5EndsTheRunWhereItCame)
{
	Log log;
	log.mark(0xa0).in(0x40).mark(0xa5, {0x06, 0x34, 0x01, 0x00, 0x20});
	EXPECT_TRUE(log.ended());
	emu::ProgramTrace t = log.finish();

	EXPECT_EQ(t.end, emu::End::cpu_fault);
	EXPECT_EQ(t.cpu_fault_vector, 0x06);
	EXPECT_EQ(t.cpu_fault_ip, 0x0134);
	EXPECT_EQ(t.cpu_fault_cs, 0x2000);
	EXPECT_EQ(t.ports.size(), 1u);
}

TEST(TraceMarker, WritesA6EndsARunThatWritesWithoutEnd)
{
	Log log;
	log.mark(0xa0).mark(0xb0, {0x40, 0x00, 0x01}).mark(0xa6);
	EXPECT_TRUE(log.ended());
	emu::ProgramTrace t = log.finish();

	EXPECT_EQ(t.end, emu::End::writes_without_end);
	EXPECT_EQ(t.dos.size(), 1u);
}

TEST(TraceMarker, BiosWaitC2IsWhereInTheProgramsAccessesTheBiosWaited)
{
	Log log;
	log.mark(0xa0).in(0x40).in(0x40).mark(0xc0).mark(0xc2).mark(0xc1).in(0x61);
	emu::ProgramTrace t = log.finish();

	EXPECT_EQ(t.bios_waits, (std::vector<size_t>{2}));
	EXPECT_EQ(t.ports.size(), 3u);
}

/* A marker byte where the run does not take it is no marker: the key and
 * the byte are the program's writes, like any I/O delay. */
TEST(TraceMarker, OneOutOfPlaceIsTwoWritesOfTheProgram)
{
	for (unsigned m : {0xb1u, 0xc1u, 0xeeu, 0xefu, 0xa0u}) {
		SCOPED_TRACE(m);
		Log log;
		log.mark(0xa0).mark(m).in(0x40);
		emu::ProgramTrace t = log.finish();

		ASSERT_EQ(t.ports.size(), 3u);
		EXPECT_EQ(t.ports[0].value, 0x5a);
		EXPECT_EQ(t.ports[1].value, m);
		EXPECT_EQ(t.end, emu::End::none);
	}
}

/* the key left last in the log is the program's write */
TEST(TraceMarker, AKeyAtTheEndIsTheProgramsWrite)
{
	Log log;
	log.mark(0xa0).port(true, 0x80, 0x5a);
	emu::ProgramTrace t = log.finish();

	ASSERT_EQ(t.ports.size(), 1u);
	EXPECT_EQ(t.ports[0].value, 0x5a);
}

/* IRQ 0's level changes after the start, each access with those before it */
TEST(TraceReader, CountsIrq0sChangesNotItsRepeats)
{
	Log log;
	log.irq0(1).irq0(0).mark(0xa0).irq0(0).irq0(1).irq0(1).in(0x40).irq0(0).in(0x40);
	emu::ProgramTrace t = log.finish();

	ASSERT_EQ(t.ports.size(), 2u);
	EXPECT_EQ(t.ports[0].edges.rises, 1u);
	EXPECT_EQ(t.ports[0].edges.falls, 0u);
	EXPECT_EQ(t.ports[1].edges.falls, 1u);
	EXPECT_EQ(t.edges.rises, 1u);
	EXPECT_EQ(t.edges.falls, 1u);
}

/* One line as QEMU logs it, and what it is: read bare, as the verifier's
 * QEMU writes it (the fast path), and after a timestamp. */
struct LineRow {
	const char *name, *text;
	bool taken; /* an access of a CPU, or IRQ 0's level */
	emu::TraceReader::Line line;
};

emu::TraceReader::Line access(bool write, uint64_t addr, uint32_t value, unsigned size, uint64_t mr)
{
	emu::TraceReader::Line l;
	l.write = write;
	l.addr = addr;
	l.value = value;
	l.size = size;
	l.mr = mr;
	return l;
}

emu::TraceReader::Line irq0_level(int level)
{
	emu::TraceReader::Line l;
	l.irq0 = true;
	l.level = level;
	return l;
}

const LineRow line_rows[] = {
    {"CounterRead",
     "memory_region_ops_read cpu 0 mr 0x564288c718b0 addr 0x40 value 0xee size 1 name 'pit'\n",
     true, access(false, 0x40, 0xee, 1, 0x564288c718b0)},
    {"WordWriteMixedCaseHex",
     "memory_region_ops_write cpu 12 mr 0xAbC0 addr 0x61 value 0x1F03 size 2 name 'pcspk'\n", true,
     access(true, 0x61, 0x1f03, 2, 0xabc0)},
    {"NoNameNoNewline", "memory_region_ops_write cpu 0 mr 0x1 addr 0x80 value 0x5a size 1", true,
     access(true, 0x80, 0x5a, 1, 1)},
    {"SizeOfTwoDigits",
     "memory_region_ops_read cpu 0 mr 0x10 addr 0xfee00000 value 0xffffffff size 16 name "
     "'m'\n",
     true, access(false, 0xfee00000, 0xffffffff, 16, 0x10)},
    {"NotACpusAccess",
     "memory_region_ops_write cpu -1 mr 0x5642 addr 0xfee00000 value 0x0 size 4 name "
     "'apic-msi'\n",
     false,
     {}},
    {"ValueCutShort", "memory_region_ops_read cpu 0 mr 0x5 addr 0x40 value 0x\n", false, {}},
    {"SizeMissing", "memory_region_ops_read cpu 0 mr 0x5 addr 0x40 value 0x12 size \n", false, {}},
    {"AddrMissing", "memory_region_ops_read cpu 0 mr 0x5 value 0x12 size 1\n", false, {}},
    {"OtherEvent", "memory_region_ops_flush cpu 0 mr 0x5 addr 0x40 value 0x1 size 1\n", false, {}},
    {"Irq0Rises", "pic_set_irq master 1 irq 0 level 1\n", true, irq0_level(1)},
    {"Irq0Falls", "pic_set_irq master 1 irq 0 level 0\n", true, irq0_level(0)},
    {"OtherIrq", "pic_set_irq master 1 irq 2 level 1\n", false, {}},
    {"Runstate", "runstate_set current_run_state 9 (running) new_state 13 (watchdog)\n", false, {}},
};

void PrintTo(const LineRow &row, std::ostream *os)
{
	*os << row.name;
}

class TraceLine : public testing::TestWithParam<LineRow>
{
};

TEST_P(TraceLine, ReadsTheFieldsBareAndAfterATimestamp)
{
	const LineRow &row = GetParam();
	for (const std::string &text :
	     {std::string(row.text), "4242@1700000000.123456:" + std::string(row.text)}) {
		SCOPED_TRACE(text);
		emu::TraceReader::Line l;
		ASSERT_EQ(emu::TraceReader::parse(text.c_str(), l), row.taken);
		if (!row.taken)
			continue;
		EXPECT_EQ(l.irq0, row.line.irq0);
		if (l.irq0) {
			EXPECT_EQ(l.level, row.line.level);
			continue;
		}
		EXPECT_EQ(l.write, row.line.write);
		EXPECT_EQ(l.addr, row.line.addr);
		EXPECT_EQ(l.value, row.line.value);
		EXPECT_EQ(l.size, row.line.size);
		EXPECT_EQ(l.mr, row.line.mr);
	}
}

INSTANTIATE_TEST_SUITE_P(Lines, TraceLine, testing::ValuesIn(line_rows),
			 [](const testing::TestParamInfo<LineRow> &i) { return i.param.name; });

} // namespace
