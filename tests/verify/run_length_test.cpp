/* DOSBox's run against a program that exits at once, run before and after. */
#include <gtest/gtest.h>

#include "run_length.h"
#include "test_name.h"

namespace {

// Rows of run times go through the judge, and the figures and fault it leaves in the case are
// compared with the row. The length is the program's time less the mean of both baselines, or less
// the first alone if the second did not run; the spread is how far apart the baselines are.
struct Length {
	const char *what;
	double before, program, after; /* seconds; after < 0: did not run */
	bool fault;
	double length, spread; /* spread < 0: no figure */
};

void PrintTo(const Length &l, std::ostream *o)
{
	*o << l.what;
}

// In the first row the mean is 0.72, and 4.71 less that is 3.99.
const Length lengths[] = {
    {"as measured here", 0.70, 4.71, 0.74, false, 3.99, 0.04},
    {"just over the lower bound", 0.70, 4.61, 0.70, false, 3.91, 0.0},
    /* DOSBox's own INT 15h AH=86h wait, 2% short there */
    {"a wait by DOSBox's INT 15h", 0.70, 4.60, 0.70, false, 3.90, 0.0},
    {"a wait of 3.8 s", 0.70, 4.50, 0.70, true, 3.80, 0.0},
    {"a wait of 3.5 s", 0.70, 4.20, 0.70, true, 3.50, 0.0},
    {"a wait of 4.7 s", 0.70, 5.40, 0.70, true, 4.70, 0.0},
    {"no second baseline", 0.70, 4.70, -1, false, 4.00, -1},
    {"baselines apart: the mean", 0.50, 4.90, 1.30, false, 4.00, 0.80},
};

class RunLength : public testing::TestWithParam<Length>
{
};

TEST_P(RunLength, AgainstAProgramThatExitsAtOnce)
{
	const Length &l = GetParam();
	verify::CaseResult r;
	verify::judge_run_length(r, l.before, l.program, l.after);

	// Stops here if the figure is missing, before the next line reads through the pointer.
	ASSERT_NE(r.figure(verify::Fig::run_length_s), nullptr);
	EXPECT_NEAR(r.figure(verify::Fig::run_length_s)->value, l.length, 1e-9);
	EXPECT_EQ(r.has(verify::FaultCode::run_length), l.fault);
	const verify::Figure *spread = r.figure(verify::Fig::baseline_spread_s);
	if (l.spread < 0) {
		// With one baseline the figure is absent, not 0, which would mean agreement.
		EXPECT_EQ(spread, nullptr);
	} else {
		ASSERT_NE(spread, nullptr);
		EXPECT_NEAR(spread->value, l.spread, 1e-9);
	}
}

INSTANTIATE_TEST_SUITE_P(Runs, RunLength, testing::ValuesIn(lengths),
			 [](const testing::TestParamInfo<Length> &i) {
				 // GoogleTest names cannot hold spaces or punctuation.
				 return test_name(i.param.what);
			 });

} // namespace
