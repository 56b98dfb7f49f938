/*
 * What a verification's exit status says: 0 every case holds, 1 the
 * program is at fault, 2 it could not be judged (an emulator failed, or
 * only timing failed on a host that stalled the emulator).
 */
#include <gtest/gtest.h>

#include "test_name.h"
#include "verify.h"

namespace {

using verify::Verdict;

verify::CaseResult qemu_run(const std::vector<const char *> &faults,
			    std::vector<verify::Figure> figures)
{
	verify::CaseResult r;
	r.emulator = "QEMU";
	r.ran = true;
	for (const char *f : faults)
		r.faults.push_back({f, "a fault"});
	r.figures = std::move(figures);
	return r;
}

const std::vector<verify::Figure> steady = {{"wait_ms_counter0", 4000, "ms"},
					    {"wait_ms_trace_clock", 4000.2, "ms"},
					    {"counter0_longest_gap_ms", 0.5, "ms"}};
const std::vector<verify::Figure> stalled = {{"wait_ms_counter0", 4000, "ms"},
					     {"wait_ms_trace_clock", 4000.2, "ms"},
					     {"counter0_longest_gap_ms", 40, "ms"}};

struct Attempt {
	const char *what;
	verify::CaseResult run;
	bool emulator_failed;
	Verdict verdict;
	bool rerun;
};

void PrintTo(const Attempt &a, std::ostream *o)
{
	*o << a.what;
}

const Attempt attempts[] = {
    {"no fault holds", qemu_run({}, steady), false, Verdict::holds, false},
    {"a wrong count fails", qemu_run({"count"}, steady), false, Verdict::fails, false},
    {"a late wait on a steady host fails", qemu_run({"wait"}, steady), false, Verdict::fails,
     false},
    {"a late wait on a stalled host is not judged", qemu_run({"wait", "tone_length"}, stalled),
     false, Verdict::could_not_judge, true},
    {"a wrong count with a stall still fails", qemu_run({"wait", "count"}, stalled), false,
     Verdict::fails, false},
    {"an emulator that did not start is not judged",
     [] {
	     verify::CaseResult r = qemu_run({"run"}, {});
	     r.ran = false;
	     return r;
     }(),
     true, Verdict::could_not_judge, false},
    {"a program that never ends fails", qemu_run({"run"}, {}), false, Verdict::fails, false},
};

TEST(FastCounter0Verdict, AWrongWaitIsAFault)
{
	/* counts that cannot tell time do not excuse a wait of 73 ms */
	verify::CaseResult r = qemu_run({"wait"}, {{"wait_ms_counter0", 4000, "ms"},
						   {"wait_ms_trace_clock", 73, "ms"},
						   {"counter0_longest_gap_ms", 0.2, "ms"}});
	EXPECT_EQ(verify::attempt_verdict(r, false, false), Verdict::fails);
	EXPECT_EQ(verify::attempt_verdict(r, false, true), Verdict::could_not_judge);
}

class AttemptVerdict : public testing::TestWithParam<Attempt>
{
};

TEST_P(AttemptVerdict, DecidesFaultOrNoJudgement)
{
	const Attempt &a = GetParam();
	Verdict v = verify::attempt_verdict(a.run, a.emulator_failed);
	EXPECT_EQ(verify::verdict_name(v), std::string(verify::verdict_name(a.verdict)));
	std::string reason = verify::rerun_reason(a.run, v, a.emulator_failed);
	EXPECT_EQ(!reason.empty(), a.rerun) << reason;
}

INSTANTIATE_TEST_SUITE_P(Runs, AttemptVerdict, testing::ValuesIn(attempts),
			 [](const testing::TestParamInfo<Attempt> &i) {
				 return test_name(i.param.what);
			 });

TEST(RerunReason, NamesTheStallAndTheTimingFaults)
{
	verify::CaseResult r = qemu_run({"wait", "tone"}, stalled);
	std::string reason = verify::rerun_reason(r, Verdict::could_not_judge, false);
	EXPECT_NE(reason.find("host stalled QEMU"), std::string::npos) << reason;
	EXPECT_NE(reason.find("wait, tone"), std::string::npos) << reason;
}

TEST(ExitCode, AFaultAnywhereOutweighsARunNotJudged)
{
	const struct {
		std::vector<Verdict> cases;
		int code;
	} rows[] = {
	    {{Verdict::holds, Verdict::holds}, 0},
	    {{Verdict::holds, Verdict::fails}, 1},
	    {{Verdict::could_not_judge, Verdict::holds}, 2},
	    {{Verdict::could_not_judge, Verdict::fails, Verdict::holds}, 1},
	    {{}, 2},
	};
	for (const auto &row : rows) {
		std::string names;
		for (Verdict v : row.cases)
			names += std::string(verify::verdict_name(v)) + " ";
		EXPECT_EQ(verify::exit_code(verify::overall(row.cases)), row.code) << names;
	}
}

TEST(ExitCode, TheLastAttemptDecidesACase)
{
	verify::Record record;
	verify::CaseResult stalled_then_holds = qemu_run({}, steady);
	stalled_then_holds.attempts = {{4.3, "could_not_judge", "the host stalled QEMU"},
				       {4.2, "holds", ""}};
	verify::CaseResult stalled_throughout = qemu_run({"wait"}, stalled);
	stalled_throughout.attempts = {{4.3, "could_not_judge", "stalled"},
				       {4.3, "could_not_judge", "stalled"},
				       {4.4, "could_not_judge", ""}};

	record.cases = {stalled_then_holds};
	EXPECT_EQ(verify::exit_code(record.verdict()), 0);
	record.cases.push_back(stalled_throughout);
	EXPECT_EQ(verify::exit_code(record.verdict()), 2);
	EXPECT_FALSE(record.ok());
}

} // namespace
