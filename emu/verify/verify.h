/*
 * Runs a .COM program in every case (QEMU with the DOS stand-in, set up
 * several ways, and DOSBox) side by side, and judges each run.
 */
#ifndef VERIFY_VERIFY_H
#define VERIFY_VERIFY_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "com_file.h"
#include "judge.h"
#include "progress.h"
#include "verdict.h"

namespace verify {

/* A case as people read it: what it sets up and what it proves. */
struct CaseInfo {
	const char *name;
	Emulator emulator;
	const char *setting;
	const char *proves;
	const char *pc;
	const char *dos;
	const char *output;   /* standard output: "console" or "file" */
	const char *counter0; /* how counter 0 stands when the program starts */
};

/* Every case, in the order they are reported. */
const std::vector<CaseInfo> &case_table();
std::vector<std::string> case_names();
const CaseInfo *find_case(const std::string &name); /* nullptr if none */
/* How a QEMU case sets up the PC; nullptr for another case or none. */
const emu::QemuCase *qemu_setup(const std::string &name);

struct Options {
	std::filesystem::path workdir;	/* the run's own folder; a fresh temporary one if empty */
	std::vector<std::string> cases; /* all if empty */
	bool keep_trace = false;
	int timeout_seconds = emu::default_timeout_seconds; /* for each emulator run */
	Progress *progress = nullptr;
};

struct Record {
	std::string program; /* absolute */
	uintmax_t program_bytes = 0;
	std::string workdir; /* absolute */
	std::string page;    /* the run's page, in its folder */
	double seconds = 0;
	std::vector<CaseResult> cases;

	Verdict verdict() const;
	bool ok() const
	{
		return verdict() == Verdict::holds;
	}
};

/* A case's verdict: its last attempt's. */
Verdict case_verdict(const CaseResult &c);

Record verify_program(const std::filesystem::path &com, const Options &options);

/* The short report for people. */
std::string report_text(const Record &record);

} // namespace verify

#endif
