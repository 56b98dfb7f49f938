/*
 * The record's timeline stays small whatever the program does a million
 * times: the wait's polls are summarised even where the judge lost the
 * sequence, and any other flood is listed by its first and last accesses.
 */
#include <functional>
#include <gtest/gtest.h>

#include "judge.h"
#include "test_name.h"

namespace {

/* A made-up trace, one access or call every 2 µs. */
struct MadeTrace {
	emu::ProgramTrace t;
	int64_t us = 0;

	void port(bool write, uint16_t p, uint8_t v)
	{
		t.ports.push_back({us, p, v, write});
		us += 2;
	}
	void dos(uint8_t ah, uint8_t al)
	{
		t.dos.push_back({us, us + 1, ah, al, 1, "", t.ports.size()});
		us += 2;
	}
	void tone_on()
	{
		port(true, 0x43, 0xb6);
		port(true, 0x42, 0x7b);
		port(true, 0x42, 0x05);
		port(false, 0x61, 0x30);
		port(true, 0x61, 0x33);
	}
	void latch0(int times)
	{
		for (int i = 0; i < times; i++) {
			port(true, 0x43, 0x00);
			port(false, 0x40, (uint8_t)i);
			port(false, 0x40, (uint8_t)(i >> 8));
		}
	}
	void exit()
	{
		port(true, 0x61, 0x30);
		dos(0x4c, 0);
		t.end = emu::End::exit;
		t.us_end = us;
	}
};

struct Flood {
	const char *what;
	std::function<void(MadeTrace &)> program;
	bool polls_summarised; /* counter 0's reads in the wait, not listed */
};

const Flood floods[] = {
    {"counter 1's status asked twice, then the wait's polls",
     [](MadeTrace &m) {
	     m.tone_on();
	     for (uint8_t cmd : {0xe2, 0xe4, 0xe4}) {
		     m.port(true, 0x43, cmd);
		     m.port(false, cmd == 0xe2 ? 0x40 : 0x41, 0x34);
	     }
	     m.latch0(300000);
	     m.exit();
     },
     true},
    {"no status asked, the wait's polls after the tone",
     [](MadeTrace &m) {
	     m.tone_on();
	     m.latch0(300000);
	     m.exit();
     },
     true},
    {"port B read in a loop",
     [](MadeTrace &m) {
	     m.tone_on();
	     for (int i = 0; i < 500000; i++)
		     m.port(false, 0x61, 0x33);
	     m.exit();
     },
     false},
    {"a DOS call in a loop before anything",
     [](MadeTrace &m) {
	     for (int i = 0; i < 200000; i++)
		     m.dos(0x44, 0);
	     m.tone_on();
	     m.exit();
     },
     false},
};

class FloodedTimeline : public testing::TestWithParam<Flood>
{
};

TEST_P(FloodedTimeline, KeepsItsFirstAndLastAccessesAndStaysSmall)
{
	MadeTrace m;
	GetParam().program(m);
	m.t.started = true;
	verify::CaseResult r = verify::judge_trace(emu::QemuCase{}, m.t);

	const size_t listed_most = 2000 + 8; /* and the marks */
	EXPECT_LE(r.events.size(), listed_most);
	if (GetParam().polls_summarised) {
		EXPECT_GE(r.polls.count, 300000);
	}
	/* nothing is lost without a word: listed and left out add up */
	size_t listed = 0;
	bool told = false;
	for (const verify::Event &e : r.events) {
		listed += e.kind != verify::EventKind::mark;
		told |= e.kind == verify::EventKind::mark &&
			e.meaning.find("not listed") != std::string::npos;
	}
	/* each poll a latch command and two reads */
	const size_t polled = (size_t)r.polls.count / 2 * 3;
	EXPECT_EQ(listed + r.events_left_out + polled, m.t.ports.size() + m.t.dos.size());
	EXPECT_EQ(told, r.events_left_out > 0);
	/* the exit is always there, as the last thing the program did */
	const verify::Event *last = nullptr;
	for (const verify::Event &e : r.events)
		if (e.kind != verify::EventKind::mark)
			last = &e;
	ASSERT_NE(last, nullptr);
	EXPECT_EQ(last->kind, verify::EventKind::dos);
	EXPECT_EQ(last->ah, 0x4c);
	EXPECT_EQ(r.events.front().meaning, "start");
	EXPECT_GT(listed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Floods, FloodedTimeline, testing::ValuesIn(floods),
			 [](const testing::TestParamInfo<Flood> &i) {
				 return test_name(i.param.what);
			 });

/* A fault about one access says when it came, so the page can mark it. */
TEST(FaultTime, IsTheAccessItIsAbout)
{
	MadeTrace m;
	m.port(true, 0x43, 0xb6);
	const int64_t lo_us = m.us;
	m.port(true, 0x42, 0x7c); /* count 1404 */
	m.port(true, 0x42, 0x05);
	m.port(false, 0x61, 0x30);
	m.port(true, 0x61, 0x33);
	m.exit();
	m.t.started = true;
	verify::CaseResult r = verify::judge_trace(emu::QemuCase{}, m.t);
	bool seen = false;
	for (const verify::Fault &f : r.faults)
		if (f.code == verify::FaultCode::count) {
			seen = true;
			EXPECT_EQ(f.us, lo_us);
		}
	EXPECT_TRUE(seen);
}

} // namespace
