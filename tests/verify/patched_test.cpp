/*
 * The verifier on builds of PITDEMO.COM with one change each (made by
 * tests/verify/CMakeLists.txt): a build with a fault must be rejected, in
 * the cases that show it, for that fault; a build that does its job in a
 * way of its own must pass.
 */
#include <gtest/gtest.h>

#include "patched_builds.h"
#include "verify.h"

namespace {

namespace fs = std::filesystem;

class Patched : public testing::TestWithParam<PatchedBuild>
{
};

TEST_P(Patched, IsJudgedByWhatItDoes)
{
	const PatchedBuild &b = GetParam();
	fs::path com = fs::path(PATCHED_DIR) / b.com;
	ASSERT_TRUE(fs::exists(com)) << com
				     << " was not built: its patch no longer "
					"applies to the sources (see CMake's warning)";
	for (const std::string &c : b.cases)
		ASSERT_NE(verify::find_case(c), nullptr) << "the patch names no case " << c;
	verify::Options o;
	o.workdir = fs::path(PATCHED_DIR) / "runs" / b.name;
	o.cases = b.cases;
	verify::Record r = verify::verify_program(com, o);
	std::string report = verify::report_text(r);

	if (!b.fault) {
		EXPECT_TRUE(r.ok()) << report;
		return;
	}
	/* the program's fault, not a run that could not judge it */
	EXPECT_EQ(verify::exit_code(r.verdict()), 1) << report;
	ASSERT_EQ(r.cases.size(), b.cases.size()) << report;
	for (const verify::CaseResult &c : r.cases) {
		if (c.emulator == verify::Emulator::qemu) {
			EXPECT_FALSE(c.has(verify::FaultCode::run)) << "QEMU itself failed\n"
								    << report;
		}
		EXPECT_TRUE(c.has(*b.fault))
		    << "no fault " << *b.fault << " in case " << c.name << "\n"
		    << report;
	}
}

/* A program with nothing of the run but "hello" and exit status 3: its
 * port sequence breaks at once, and each QEMU case still judges its
 * output and exit status, each fault once. */
TEST(Unpatched, AfterTheSequenceBreaksTheRestIsStillJudged)
{
	verify::Options o;
	o.workdir = fs::path(PATCHED_DIR) / "runs" / "hello3";
	o.cases = {"console", "file"};
	verify::Record r = verify::verify_program(HELLO3_COM, o);
	const std::string report = verify::report_text(r);

	EXPECT_EQ(verify::exit_code(r.verdict()), 1) << report;
	ASSERT_EQ(r.cases.size(), 2u) << report;
	for (const verify::CaseResult &c : r.cases) {
		for (verify::FaultCode f : {verify::FaultCode::sequence, verify::FaultCode::output,
					    verify::FaultCode::exit_status})
			EXPECT_TRUE(c.has(f)) << c.name << ": no " << f << "\n" << report;
		EXPECT_EQ(c.exit_status, 3) << report;
		for (size_t i = 0; i < c.faults.size(); i++)
			for (size_t j = 0; j < i; j++)
				EXPECT_FALSE(c.faults[i].code == c.faults[j].code &&
					     c.faults[i].text == c.faults[j].text)
				    << c.name << ": a fault listed twice\n"
				    << report;
	}
}

INSTANTIATE_TEST_SUITE_P(Builds, Patched, testing::ValuesIn(patched_builds()),
			 [](const testing::TestParamInfo<PatchedBuild> &i) {
				 return i.param.name;
			 });

} // namespace
