/*
 * What a verification's exit status says: 0 every case holds, 1 the
 * program is at fault, 2 it could not be judged (an emulator failed, or
 * only timing failed on a host that stalled an emulator that keeps the
 * host's time).
 */
#include <gtest/gtest.h>

#include "test_name.h"
#include "verify.h"

namespace {

using verify::FaultCode;

using verify::Verdict;

// Builds a judged result by hand, so no emulator has to start. Each code becomes a fault with the
// same placeholder text, so the rows differ only in emulator, codes and figures. `ran` is set to
// true here; a row for an emulator that did not start has to clear it afterwards.
verify::CaseResult run_on(verify::Emulator emulator, const std::vector<verify::FaultCode> &faults,
			  std::vector<verify::Figure> figures = {})
{
	verify::CaseResult r;
	r.emulator = emulator;
	r.ran = true;
	for (verify::FaultCode f : faults)
		r.faults.push_back({f, "a fault"});
	r.figures = std::move(figures);
	return r;
}

/* DOSBox's run against a program that exits at once, before and after */
const std::vector<verify::Figure> steady = {{verify::Fig::baseline_spread_s, 0.02},
					    {verify::Fig::run_length_s, 4.7}};
// Only the spread differs from `steady`, 0.9 s against 0.02 s, with the run length kept at 4.7 s,
// so a verdict that changes between the two rows comes from the spread alone.
const std::vector<verify::Figure> stalled = {{verify::Fig::baseline_spread_s, 0.9},
					     {verify::Fig::run_length_s, 4.7}};

// `run` and `emulator_failed` go in; `verdict` and `rerun` are what must come out. Rows are filled
// by position, so a field moved or added here has to be changed in every row.
struct Attempt { // NOLINT(clang-analyzer-optin.performance.Padding): rows read in this order
	const char *what;
	verify::CaseResult run;
	bool emulator_failed;
	Verdict verdict;
	bool rerun;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same one as
// `Attempt`.
void PrintTo(const Attempt &a, std::ostream *o)
{
	*o << a.what;
}

// The rows copy `steady` and `stalled`, which are built at run time in file order, so both must be
// defined above this table.
const Attempt attempts[] = {
    {"no fault holds", run_on(verify::Emulator::qemu, {}), false, Verdict::holds, false},
    {"a wrong count fails", run_on(verify::Emulator::qemu, {FaultCode::count}), false,
     Verdict::fails, false},
    /* QEMU keeps its own clock: no host excuses its timing */
    {"a late wait on QEMU fails",
     run_on(verify::Emulator::qemu, {FaultCode::wait, FaultCode::tone_length}), false,
     Verdict::fails, false},
    {"a run too long on a steady host fails",
     run_on(verify::Emulator::dosbox, {FaultCode::run_length}, steady), false, Verdict::fails,
     false},
    {"a run too long on a stalled host is not judged",
     run_on(verify::Emulator::dosbox, {FaultCode::run_length}, stalled), false,
     Verdict::could_not_judge, true},
    {"a run too short fails however the host stalled",
     run_on(verify::Emulator::dosbox, {FaultCode::run_length},
	    {{verify::Fig::baseline_spread_s, 0.9}, {verify::Fig::run_length_s, 2.1}}),
     false, Verdict::fails, false},
    {"a wrong line with a stall still fails",
     run_on(verify::Emulator::dosbox, {FaultCode::run_length, FaultCode::output}, stalled), false,
     Verdict::fails, false},
    {"an emulator that did not start is not judged",
     [] {
	     verify::CaseResult r = run_on(verify::Emulator::qemu, {FaultCode::run});
	     // The fault code is the same as in the next row; the cleared `ran` and the failed
	     // emulator are what turn "fails" into "could not judge".
	     r.ran = false;
	     return r;
     }(),
     true, Verdict::could_not_judge, false},
    {"a program that never ends fails", run_on(verify::Emulator::qemu, {FaultCode::run}), false,
     Verdict::fails, false},
};

class AttemptVerdict : public testing::TestWithParam<Attempt>
{
};

TEST_P(AttemptVerdict, DecidesFaultOrNoJudgement)
{
	const Attempt &a = GetParam();
	Verdict v = verify::attempt_verdict(a.run, a.emulator_failed);
	// Comparing names rather than enum values lets a failure print the verdicts in words.
	EXPECT_EQ(verify::verdict_name(v), std::string(verify::verdict_name(a.verdict)));
	// Takes the computed verdict, not the row's, so one wrong verdict can fail both expectations.
	// An empty reason means no rerun.
	std::string reason = verify::rerun_reason(a.run, v, a.emulator_failed);
	EXPECT_EQ(!reason.empty(), a.rerun) << reason;
}

INSTANTIATE_TEST_SUITE_P(Runs, AttemptVerdict, testing::ValuesIn(attempts),
			 [](const testing::TestParamInfo<Attempt> &i) {
				 // GoogleTest needs a distinct name for each row, so no two texts may give the
				 // same one.
				 return test_name(i.param.what);
			 });

TEST(RerunReason, NamesTheStallAndTheTimingFaults)
{
	verify::CaseResult r =
	    run_on(verify::Emulator::dosbox, {FaultCode::run_length, FaultCode::tone}, stalled);
	std::string reason = verify::rerun_reason(r, Verdict::could_not_judge, false);
	EXPECT_NE(reason.find("host stalled DOSBox"), std::string::npos) << reason;
	EXPECT_NE(reason.find("run_length, tone"), std::string::npos) << reason;
}

TEST(ExitCode, AFaultAnywhereOutweighsARunNotJudged)
{
	// A fault outranks a case not judged, which outranks one that holds: {could_not_judge, fails,
	// holds} gives 1. An empty list gives 2, so a run without cases does not pass.
	const struct {
		std::vector<Verdict> cases;
		int code;
	} runs[] = {
	    {{Verdict::holds, Verdict::holds}, 0},
	    {{Verdict::holds, Verdict::fails}, 1},
	    {{Verdict::could_not_judge, Verdict::holds}, 2},
	    {{Verdict::could_not_judge, Verdict::fails, Verdict::holds}, 1},
	    {{}, 2},
	};
	for (const auto &row : runs) {
		std::string names;
		for (Verdict v : row.cases)
			names += std::string(verify::verdict_name(v)) + " ";
		EXPECT_EQ(verify::exit_code(verify::overall(row.cases)), row.code) << names;
	}
}

TEST(ExitCode, TheLastAttemptDecidesACase)
{
	verify::Record record;
	verify::CaseResult stalled_then_holds = run_on(verify::Emulator::dosbox, {}, steady);
	stalled_then_holds.attempts = {
	    {4.3, verify::Verdict::could_not_judge, "the host stalled DOSBox"},
	    {4.2, verify::Verdict::holds, ""}};
	verify::CaseResult stalled_throughout =
	    run_on(verify::Emulator::dosbox, {FaultCode::run_length}, stalled);
	stalled_throughout.attempts = {{4.3, verify::Verdict::could_not_judge, "stalled"},
				       {4.3, verify::Verdict::could_not_judge, "stalled"},
				       {4.4, verify::Verdict::could_not_judge, ""}};

	record.cases = {stalled_then_holds};
	EXPECT_EQ(verify::exit_code(record.verdict()), 0);
	// The first case stays in the record, so the 2 comes from adding one unjudged case to one that
	// holds.
	record.cases.push_back(stalled_throughout);
	EXPECT_EQ(verify::exit_code(record.verdict()), 2);
	EXPECT_FALSE(record.ok());
}

} // namespace
