/*
 * When a case runs again: only when all its faults are of timing and the
 * run shows the host stalled QEMU, whose clock then misleads.
 */
#include <gtest/gtest.h>

#include "test_name.h"
#include "verify.h"

namespace {

struct Stall {
	const char *what;
	std::vector<verify::Figure> figures;
	bool stalled;
};

void PrintTo(const Stall &s, std::ostream *o)
{
	*o << s.what;
}

const Stall stalls[] = {
    {"counts and clock agree, polled often",
     {{"wait_ms_counter0", 4000, "ms"},
      {"wait_ms_trace_clock", 4000.5, "ms"},
      {"counter0_longest_gap_ms", 0.1, "ms"}},
     false},
    {"a long gap between polls",
     {{"wait_ms_counter0", 4000, "ms"},
      {"wait_ms_trace_clock", 4000, "ms"},
      {"counter0_longest_gap_ms", 3.5, "ms"}},
     true},
    {"counts and clock disagree",
     {{"wait_ms_counter0", 4000, "ms"},
      {"wait_ms_trace_clock", 4002, "ms"},
      {"counter0_longest_gap_ms", 0.1, "ms"}},
     true},
    {"a wait not timed on counter 0", {{"wait_ms_trace_clock", 4000, "ms"}}, true},
    {"right by its counts, late by the clock alone",
     {{"wait_ms_counter0", 4000.2, "ms"},
      {"wait_ms_trace_clock", 4001.1, "ms"},
      {"counter0_longest_gap_ms", 0.1, "ms"}},
     true},
    {"late by its own counts as by the clock",
     {{"wait_ms_counter0", 4003.0, "ms"},
      {"wait_ms_trace_clock", 4003.1, "ms"},
      {"counter0_longest_gap_ms", 0.1, "ms"}},
     false},
};

TEST(HostStalledOnAFastCounter0, ItsPollsShowASteadyRun)
{
	/* counter 0 reloads an unknown count: its counts are no clock */
	const struct {
		const char *what;
		std::vector<verify::Figure> figures;
		int64_t polls, gap_us;
		bool stalled;
	} rows[] = {
	    {"counts and clock disagree, polled often",
	     {{"wait_ms_counter0", 73, "ms"},
	      {"wait_ms_trace_clock", 4000, "ms"},
	      {"counter0_longest_gap_ms", 0.1, "ms"}},
	     0,
	     0,
	     false},
	    {"polls further apart than counter 0 runs between reloads",
	     {{"wait_ms_counter0", 4000, "ms"},
	      {"wait_ms_trace_clock", 4001.2, "ms"},
	      {"counter0_longest_gap_ms", 1.5, "ms"},
	      {"counter0_period_ms", 0.999, "ms"}},
	     0,
	     0,
	     true},
	    {"polls closer than that",
	     {{"wait_ms_counter0", 4000, "ms"},
	      {"wait_ms_trace_clock", 4001.2, "ms"},
	      {"counter0_longest_gap_ms", 0.5, "ms"},
	      {"counter0_period_ms", 0.999, "ms"}},
	     0,
	     0,
	     false},
	    {"polled often, no counts figure",
	     {{"wait_ms_trace_clock", 73, "ms"}},
	     5000,
	     90,
	     false},
	    {"a long gap in the polls", {{"wait_ms_trace_clock", 4030, "ms"}}, 5000, 30000, true},
	    {"no polls at all", {{"wait_ms_trace_clock", 4030, "ms"}}, 0, 0, true},
	};
	for (const auto &row : rows) {
		verify::CaseResult r;
		r.emulator = "QEMU";
		r.figures = row.figures;
		r.polls.count = row.polls;
		r.polls.longest_gap_us = row.gap_us;
		EXPECT_EQ(verify::host_stalled(r, false), row.stalled) << row.what;
	}
}

TEST(HostStalledInDosbox, TheProgramsThatExitAtOnceMustAgree)
{
	const struct {
		std::vector<verify::Figure> figures;
		bool stalled;
	} rows[] = {
	    {{{"baseline_spread_s", 0.02, "s"}, {"run_length_s", 4.6, "s"}}, false},
	    {{{"baseline_spread_s", 0.8, "s"}, {"run_length_s", 4.6, "s"}}, true},
	    {{{"run_length_s", 4.6, "s"}}, true}, /* the second one did not run */
	};
	for (const auto &row : rows) {
		verify::CaseResult r;
		r.emulator = "DOSBox";
		r.figures = row.figures;
		EXPECT_EQ(verify::host_stalled(r), row.stalled) << row.figures.size() << " figures";
	}
}

class HostStalled : public testing::TestWithParam<Stall>
{
};

TEST_P(HostStalled, ReadsTheRunsFigures)
{
	verify::CaseResult r;
	r.figures = GetParam().figures;
	EXPECT_EQ(verify::host_stalled(r), GetParam().stalled);
}

INSTANTIATE_TEST_SUITE_P(Runs, HostStalled, testing::ValuesIn(stalls),
			 [](const testing::TestParamInfo<Stall> &i) {
				 return test_name(i.param.what);
			 });

TEST(OnlyTimingFaults, TakesWaitAndToneFaultsAlone)
{
	const struct {
		std::vector<const char *> codes;
		bool timing;
	} rows[] = {
	    {{}, false},
	    {{"wait"}, true},
	    {{"tone_length", "tone"}, true},
	    {{"wait", "count"}, false},
	    {{"tone_frequency"}, false},
	    {{"run_length"}, true},
	    {{"run_length", "output"}, false},
	};
	for (const auto &row : rows) {
		verify::CaseResult r;
		std::string codes;
		for (const char *c : row.codes) {
			r.faults.push_back({c, ""});
			codes += std::string(c) + " ";
		}
		EXPECT_EQ(verify::only_timing_faults(r), row.timing) << codes;
	}
}

} // namespace
