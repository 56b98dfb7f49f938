/* Counts said in words: one line, two lines; in the judge's faults and
 * the report, where a count of 1 is common in a faulty run. */
#include <gtest/gtest.h>

#include "judge.h"
#include "run_length.h"
#include "verify.h"
#include "words.h"

namespace {

TEST(Words, CountsTakeTheNounsNumber)
{
	const struct {
		long long n;
		const char *one, *many, *said;
	} table[] = {
	    {0, "line", "", "0 lines"},
	    {1, "line", "", "1 line"},
	    {2, "line", "", "2 lines"},
	    {-1, "byte", "", "-1 byte"},
	    {1, "access", "accesses", "1 access"},
	    {3, "access", "accesses", "3 accesses"},
	    {1, "more line", "more lines", "1 more line"},
	};
	for (auto t : table)
		EXPECT_EQ(emu::count_of(t.n, t.one, t.many), t.said) << t.n << " " << t.one;
}

/* A program that writes one line: the fault and the report say so in
 * the singular, and so does the count of cases. */
TEST(Words, OneLineAndOneCaseAreSaidInTheSingular)
{
	emu::DosboxRun run;
	run.ran = true;
	run.exit_status = 0;
	run.seconds = 4.5;
	run.output = verify::expected_line(0, 0xb6);
	verify::CaseResult c = verify::judge_dosbox(run);
	ASSERT_TRUE(c.has(verify::FaultCode::output));
	bool said = false;
	for (const verify::Fault &f : c.faults)
		said |= f.text.find("standard output holds 1 line, not") != std::string::npos;
	EXPECT_TRUE(said);

	verify::Record r;
	verify::CaseResult q;
	q.name = "console";
	q.emulator = verify::Emulator::qemu;
	q.ran = true;
	q.faults = c.faults;
	q.lines.assign(13, "line"); /* a line more than the report shows */
	q.attempts.push_back({});
	q.attempts.back().verdict = verify::Verdict::fails;
	r.cases.push_back(q);
	const std::string report = verify::report_text(r);
	EXPECT_NE(report.find("REJECTED: 1 of 1 case fails"), std::string::npos) << report;
	EXPECT_NE(report.find("... and 1 more line\n"), std::string::npos) << report;
}

/* DOSBox for a program that exits at once: its whole run is told as that,
 * beside the program's own run against one that exits at once, so that
 * the two do not read as one length said two ways. */
TEST(Words, DosboxTellsWhichRunItTimed)
{
	emu::DosboxRun run;
	run.ran = true;
	run.exit_status = 0;
	run.seconds = 0.68;	    /* DOSBox's start, the program, DOSBox's end */
	run.program_seconds = 0.01; /* between the batch file's marks */
	verify::CaseResult c = verify::judge_dosbox(run);
	ASSERT_TRUE(c.has(verify::FaultCode::wait));
	for (const verify::Fault &f : c.faults)
		if (f.code == verify::FaultCode::wait) {
			EXPECT_NE(f.text.find("DOSBox's whole run, its own start and end among it, "
					      "took only 0.68 s"),
				  std::string::npos)
			    << f.text;
			EXPECT_EQ(f.text.find("ran the program for"), std::string::npos) << f.text;
		}
	verify::judge_run_length(c, 0.01, run.program_seconds, 0.01);
	verify::Record r;
	r.cases.push_back(c);
	const std::string report = verify::report_text(r);
	EXPECT_NE(
	    report.find("the program's run 0.00 s longer than that of a program that exits "
			"at once (which ran 0.01 s; both without DOSBox's own start and end)"),
	    std::string::npos)
	    << report;
}

} // namespace
