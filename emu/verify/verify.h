/*
 * Runs a .COM program in every case (QEMU with the DOS stand-in, set up
 * four ways, and DOSBox) side by side, and judges each run.
 */
#ifndef VERIFY_VERIFY_H
#define VERIFY_VERIFY_H

#include <filesystem>
#include <string>
#include <vector>

#include "judge.h"

namespace verify {

struct Options {
	std::filesystem::path workdir;	/* a fresh temporary folder if empty */
	std::vector<std::string> cases; /* all if empty */
	bool keep_trace = false;
	int timeout_seconds = 40;
};

struct Record {
	std::string program;
	std::string workdir;
	double seconds = 0;
	std::vector<CaseResult> cases;

	bool ok() const;
};

/* Names of the cases, in the order they are reported. */
std::vector<std::string> case_names();

/* Whether a run shows the host stalled QEMU (its clock then misleads),
 * and whether all its faults are of timing: both make a case run again. */
bool host_stalled(const CaseResult &r);
bool only_timing_faults(const CaseResult &r);

Record verify_program(const std::filesystem::path &com, const Options &options);

std::string report_text(const Record &record);
std::string report_json(const Record &record);

} // namespace verify

#endif
