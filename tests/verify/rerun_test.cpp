/*
 * When a case runs again: only when all its faults are of timing and the
 * run shows the host stalled an emulator that keeps the host's time
 * (DOSBox). QEMU and Bochs keep clocks of their own: never.
 */
#include <gtest/gtest.h>

#include "verify.h"

namespace {

using verify::FaultCode;

TEST(HostStalled, QemuNeverWhateverItsFigures)
{
	for (const std::vector<verify::Figure> &figures : std::vector<std::vector<verify::Figure>>{
		 {},
		 {{verify::Fig::wait_ms, 4030}, {verify::Fig::counter0_longest_gap_ms, 40}},
		 {{verify::Fig::wait_ms, 73}}}) {
		verify::CaseResult r;
		r.emulator = verify::Emulator::qemu;
		r.figures = figures;
		r.faults.push_back({verify::FaultCode::wait, ""});
		EXPECT_FALSE(verify::host_stalled(r)) << figures.size() << " figures";
	}
}

TEST(HostStalled, InDosboxTheProgramsThatExitAtOnceMustAgree)
{
	const struct {
		const char *what;
		std::vector<verify::Figure> figures;
		bool stalled;
	} cases[] = {
	    {"they agree",
	     {{verify::Fig::baseline_spread_s, 0.02}, {verify::Fig::run_length_s, 4.6}},
	     false},
	    {"they disagree",
	     {{verify::Fig::baseline_spread_s, 0.8}, {verify::Fig::run_length_s, 4.6}},
	     true},
	    {"the second did not run", {{verify::Fig::run_length_s, 4.6}}, true},
	    /* a stall makes a run longer, never shorter than its wait */
	    {"they disagree, the run too short",
	     {{verify::Fig::baseline_spread_s, 0.8}, {verify::Fig::run_length_s, 3.2}},
	     false},
	};
	for (const auto &row : cases) {
		verify::CaseResult r;
		r.emulator = verify::Emulator::dosbox;
		r.figures = row.figures;
		EXPECT_EQ(verify::host_stalled(r), row.stalled) << row.what;
	}
}

TEST(OnlyTimingFaults, TakesWaitAndToneFaultsAlone)
{
	const struct {
		std::vector<verify::FaultCode> codes;
		bool timing;
	} cases[] = {
	    {{}, false},
	    {{FaultCode::wait}, true},
	    {{FaultCode::tone_length, FaultCode::tone}, true},
	    {{FaultCode::wait, FaultCode::count}, false},
	    {{FaultCode::tone_frequency}, false},
	    {{FaultCode::run_length}, true},
	    {{FaultCode::run_length, FaultCode::output}, false},
	};
	for (const auto &row : cases) {
		verify::CaseResult r;
		std::string codes;
		for (verify::FaultCode c : row.codes) {
			r.faults.push_back({c, ""});
			codes += std::string(verify::fault_key(c)) + " ";
		}
		EXPECT_EQ(verify::only_timing_faults(r), row.timing) << codes;
	}
}

} // namespace
