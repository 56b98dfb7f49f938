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

#include "../../hw/hex.h"
#include "case_result.h"
#include "dosbox.h"
#include "qemu.h"
#include "wav.h"

namespace verify {

/* Why a run that wrote more than the stand-in's bound (WRITES_LIMIT bytes
 * in all) was stopped, in words: the fault "writes_without_end" on every PC. */
std::string writes_without_end_text();
/* Of a program that ended by INT 27h or INT 21h AH=31h: "stayed_resident". */
std::string stayed_resident_text();
/* Of a QEMU run stopped at its trace's limit: "accesses_without_end". */
std::string accesses_without_end_text();
/* Of one stopped past DOS_CALLS_LIMIT DOS calls: "dos_calls_without_end". */
std::string dos_calls_without_end_text();
/* And of a run stopped at a CPU exception the program left unhandled
 * (the fault "cpu_fault"); where it came as CS:IP, if known. */
std::string cpu_fault_text(uint8_t vector, const std::string &at);

/* The start of counter N's line: its caption in code page 866, N and ": ". */
std::string line_head(int counter);
/* The line for a counter's status byte, as it must leave the program. */
std::string expected_line(int counter, uint8_t status);

/* Numbers as the report shows them: hw::hex; a fixed count of decimals. */
using hw::hex;
std::string fixed(double v, int decimals);

/* The one tone of a recording, its frequency and length added as figures;
 * nullptr, with the fault, when there is no recording or not one tone. */
const emu::Tone *the_tone(const emu::Sound &sound, CaseResult &r);

/* One run from its trace alone (port accesses with times, DOS calls and
 * what they wrote), in the setting of `c`: what a simulated PC also gives.
 * The emulator, time and sound are the caller's to fill and judge. */
CaseResult judge_trace(const emu::QemuCase &c, const emu::ProgramTrace &trace);
/* A run on QEMU: its trace, timed by the guest's clock (guest_clock.h), and
 * QEMU's status, debug console and sound. */
CaseResult judge_qemu(const emu::QemuCase &c, emu::QemuRun run, const emu::Sound &sound);
/* What a QEMU case keeps of its run, traced or not: the emulator, time,
 * recording and the debug console's output (as lines too, unless DOS's
 * writes fell short, when the console holds more than the program saw). */
void take_qemu_run(const emu::QemuCase &c, const emu::QemuRun &run, CaseResult &r);
CaseResult judge_dosbox(const emu::DosboxRun &run);
/* Standard output as a PC without a trace shows it (DOSBox, Bochs): three
 * lines, each counter's caption, a base-2 byte and CR LF, counter 2 in
 * mode 3; the status bytes they show go to r.status. */
void judge_lines(const std::string &output, CaseResult &r);

} // namespace verify

#endif
