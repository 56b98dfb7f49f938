/*
 * The verifier on builds of PITDEMO.COM with one change each (made by
 * tests/verify/CMakeLists.txt): a build with a fault must be rejected, in
 * the case that shows it, for that fault; a build that does its job in a
 * way of its own must pass.
 */
#include <gtest/gtest.h>
#include <optional>

#include "verify.h"

namespace {

namespace fs = std::filesystem;
using verify::FaultCode;

struct Patched {
	const char *name;
	const char *com;
	const char *in_case;			/* where the fault must show */
	std::optional<verify::FaultCode> fault; /* none: a sound build, which must hold */
};

const Patched builds[] = {
    {"RoundedCount", "count/COUNT.COM", "console", FaultCode::count},
    {"PortBReadTwice", "portb/PORTB.COM", "console", FaultCode::port_b_reads},
    {"WaitForgetsMode3", "mode3/MODE3.COM", "386-mode3-console", FaultCode::wait},
    {"WaitTakesEveryReloadAs65536", "reload65536/RELOAD65536.COM", "counter0-fast-mode2",
     FaultCode::wait},
    {"SwitchOffClearsOnlyBit0", "offbit0/OFFBIT0.COM", "portb-on", FaultCode::port_b_value},
    {"IoDelayOnPort80", "iodelay/IODELAY.COM", "386-console", FaultCode::foreign_port},
    {"LfWithoutCr", "lfnocr/LFNOCR.COM", "file", FaultCode::line_end},
    {"ConsoleBuffered", "buffered/BUFFERED.COM", "console", FaultCode::line_timing},
    {"UnansweredDosCall", "devset/DEVSET.COM", "file", FaultCode::dos_call},
    {"AsksDosMoreAtStartUp", "dosquery/DOSQUERY.COM", nullptr, std::nullopt},
    {"AsksCounter1Twice", "twice1/TWICE1.COM", "file", FaultCode::readback},
};

void PrintTo(const Patched &b, std::ostream *o)
{
	*o << b.com;
}

class PatchedBuild : public testing::TestWithParam<Patched>
{
};

TEST_P(PatchedBuild, IsJudgedByWhatItDoes)
{
	const Patched &b = GetParam();
	fs::path com = fs::path(PATCHED_DIR) / b.com;
	ASSERT_TRUE(fs::exists(com)) << com
				     << " was not built: its patch no longer "
					"applies to the sources (see CMake's warning)";
	verify::Options o;
	o.workdir = fs::path(PATCHED_DIR) / "runs" / b.name;
	/* a build with a fault runs in the case that must show it; a sound
	 * one (it asks DOS more) both ways standard output goes to our DOS
	 * stand-in, whose calls the judge follows, on the slow 386 */
	o.cases = b.fault ? std::vector<std::string>{b.in_case}
			  : std::vector<std::string>{"386-console", "386-file"};
	verify::Record r = verify::verify_program(com, o);
	std::string report = verify::report_text(r);

	if (!b.fault) {
		EXPECT_TRUE(r.ok()) << report;
		return;
	}
	/* the program's fault, not a run that could not judge it */
	EXPECT_EQ(verify::exit_code(r.verdict()), 1) << report;
	bool seen = false;
	for (const verify::CaseResult &c : r.cases) {
		if (c.emulator == verify::Emulator::qemu) {
			EXPECT_FALSE(c.has(verify::FaultCode::run)) << "QEMU itself failed\n"
								    << report;
		}
		if (c.name == b.in_case)
			seen = c.has(*b.fault);
	}
	EXPECT_TRUE(seen) << "no fault " << *b.fault << " in case " << b.in_case << "\n" << report;
}

INSTANTIATE_TEST_SUITE_P(Builds, PatchedBuild, testing::ValuesIn(builds),
			 [](const testing::TestParamInfo<Patched> &i) { return i.param.name; });

} // namespace
