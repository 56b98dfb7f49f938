/*
 * The verifier on builds of PITDEMO.COM with one fault each (made by
 * tests/verify/CMakeLists.txt): every one must be rejected, in the case
 * that shows its fault, for that fault.
 */
#include <gtest/gtest.h>

#include "verify.h"

namespace {

namespace fs = std::filesystem;

struct Broken {
	const char *name;
	const char *com;
	const char *in_case; /* where the fault must show */
	const char *fault;
};

const Broken builds[] = {
    {"RoundedCount", "count/COUNT.COM", "console", "count"},
    {"PortBReadTwice", "portb/PORTB.COM", "console", "port_b_reads"},
    {"WaitForgetsMode3", "mode3/MODE3.COM", "counter0-mode3", "wait"},
    {"LfWithoutCr", "lfnocr/LFNOCR.COM", "file", "line_end"},
    {"ConsoleBuffered", "buffered/BUFFERED.COM", "console", "line_timing"},
};

class BrokenBuild : public testing::TestWithParam<Broken>
{
};

TEST_P(BrokenBuild, IsRejectedForItsOwnFault)
{
	const Broken &b = GetParam();
	fs::path com = fs::path(BROKEN_DIR) / b.com;
	ASSERT_TRUE(fs::exists(com)) << com
				     << " was not built: its patch no longer "
					"applies to the sources (see CMake's warning)";
	verify::Options o;
	o.workdir = fs::path(BROKEN_DIR) / "runs" / b.name;
	verify::Record r = verify::verify_program(com, o);
	std::string report = verify::report_text(r);

	EXPECT_FALSE(r.ok()) << report;
	bool seen = false;
	for (const verify::CaseResult &c : r.cases) {
		if (c.emulator == "QEMU") {
			EXPECT_FALSE(c.has("run")) << "QEMU itself failed\n" << report;
		}
		if (c.name == b.in_case)
			seen = c.has(b.fault);
	}
	EXPECT_TRUE(seen) << "no fault " << b.fault << " in case " << b.in_case << "\n" << report;
}

INSTANTIATE_TEST_SUITE_P(Builds, BrokenBuild, testing::ValuesIn(builds),
			 [](const testing::TestParamInfo<Broken> &i) { return i.param.name; });

} // namespace
