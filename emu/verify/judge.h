/*
 * Judges one run of a PITDEMO-like program against what it must do,
 * from the outside: its port accesses, DOS calls, output, exit status
 * and sound. Nothing here knows how the program is written.
 */
#ifndef VERIFY_JUDGE_H
#define VERIFY_JUDGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "dosbox.h"
#include "qemu.h"
#include "wav.h"

namespace verify {

struct Fault {
	std::string code; /* short and stable, for tests and the JSON */
	std::string text; /* in plain words */
};

struct Figure {
	std::string key;
	double value;
	std::string unit;
};

struct CaseResult {
	std::string name;
	std::string emulator;
	std::string setting; /* what the case sets up, in words */
	bool ran = false;
	double seconds = 0;
	int exit_status = -1;
	std::vector<std::string> lines;	   /* the output, in UTF-8 */
	std::string output;		   /* its bytes */
	std::vector<std::string> timeline; /* the program's port accesses and DOS calls */
	std::vector<int> status;	   /* status bytes read from counters 0-2 */
	std::vector<Figure> figures;
	std::vector<Fault> faults;
	std::string wav;

	bool ok() const
	{
		return ran && faults.empty();
	}
	bool has(const std::string &code) const;
	const Figure *figure(const std::string &key) const; /* nullptr if none */
};

/* The start of counter N's line: its caption in code page 866, N and ": ". */
std::string line_head(int counter);
/* The line for a counter's status byte, as it must leave the program. */
std::string expected_line(int counter, uint8_t status);

/* Numbers as the report shows them: 0x and at least `digits` hex digits;
 * a fixed count of decimals. */
std::string hex(unsigned v, int digits = 2);
std::string fixed(double v, int decimals);

CaseResult judge_qemu(const emu::QemuCase &c, const emu::QemuRun &run, const emu::Sound &sound);
CaseResult judge_dosbox(const emu::DosboxRun &run);

} // namespace verify

#endif
