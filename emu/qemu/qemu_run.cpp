/*
 * qemu-run: runs a DOS program once on QEMU's PC with our DOS stand-in,
 * headless. Prints what it wrote (as UTF-8), its exit status, the tone the
 * speaker played as measured from the WAV recording, and where that
 * recording is kept.
 */
#include <cstdio>
#include <map>

#include "command_line.h"
#include "cp866.h"
#include "disk.h"
#include "interrupt.h"
#include "process.h"
#include "qemu.h"
#include "standin.h"
#include "wav.h"

namespace fs = std::filesystem;

namespace {

/* The run's outcome in words, and the status qemu-run exits with. */
int tell_end(const emu::ProgramTrace &t, unsigned shift)
{
	// Only a plain exit hands on the program's own code, a uint8_t, so 0 to 255 fits an exit
	// status unchanged. The other ends give 1 or 2, which a program may return itself: the printed
	// line tells them apart.
	switch (t.end) {
	case emu::End::exit:
		std::printf("exit status: %d (QEMU's PC at -icount shift=%u, DOS stand-in)\n",
			    t.code, shift);
		return t.code;
	case emu::End::resident:
		std::printf("exit status: %d, but the program stayed resident (INT 27h or INT 21h "
			    "AH=31h: its memory kept)\n",
			    t.code);
		// The program's code is only printed. Even a code of 0 gives 1 here, so that a program
		// that stayed in memory does not pass for one that exited.
		return 1;
	case emu::End::ctrl_c: {
		std::string changed;
		// Each bit set adds its word, with a comma before all but the first: 5 is 1 + 4, so it
		// gives "registers, stack".
		for (auto [bit, what] :
		     {std::pair{emu::int23_registers, "registers"},
		      std::pair{emu::int23_flags, "flags"}, std::pair{emu::int23_stack, "stack"}})
			if (t.int23_changes & bit)
				changed += std::string(changed.empty() ? "" : ", ") + what;
		std::printf("ended on Ctrl-C (INT 23h), no exit status\n");
		if (t.int23_changed_state)
			std::printf("the program's INT 23h handler changed what DOS gave it before "
				    "going on: %s\n",
				    changed.c_str());
		return 2;
	}
	case emu::End::unsupported:
		std::printf("stopped: the program asked for INT 21h AX=%04Xh, which the stand-in "
			    "does not answer\n",
			    t.unsupported_ax);
		return 2;
	case emu::End::standin_failed:
		std::printf("the DOS stand-in failed to load the program (%d)\n", t.standin_error);
		return 2;
	case emu::End::cpu_fault:
		std::printf("stopped: the CPU raised exception %02Xh (%s) at %04X:%04X, which the "
			    "program left unhandled\n",
			    t.cpu_fault_vector, emu::cpu_fault_name(t.cpu_fault_vector),
			    t.cpu_fault_cs, t.cpu_fault_ip);
		return 2;
	case emu::End::dos_calls_without_end:
		std::printf(
		    "stopped: the program made more than %d DOS calls (it calls DOS without "
		    "end)\n",
		    DOS_CALLS_LIMIT);
		return 2;
	case emu::End::writes_without_end:
		std::printf("stopped: the program asked to write more than %d bytes in all (it "
			    "writes without end)\n",
			    WRITES_LIMIT);
		return 2;
	case emu::End::accesses_without_end:
		// run() leaves QemuOptions::trace_bytes at its default, so this constant is the limit the
		// run had. It is 640 << 20 bytes, and shifting back by 20 prints 640.
		std::printf("stopped: QEMU's trace of the program's port accesses passed %llu MB "
			    "(it accesses ports without end)\n",
			    (unsigned long long)(emu::trace_limit_bytes() >> 20));
		return 2;
	case emu::End::none:
		break;
	}
	// End::none comes here: the log stopped with no marker for an end, so there is no code to pass
	// on.
	std::printf("the program did not end\n");
	return 2;
}

// Standard output gets the program's text, then how it ended, then the tone and the files kept. A
// run that failed or was interrupted is told on standard error, with status 2.
int run(int argc, char **argv)
{
	emu::QemuCase c;
	emu::QemuOptions options;
	std::string com;
	// The reverse of QemuCase::console, so it is held apart and turned round after the parse.
	bool file = false;

	emu::OptionParser app(
	    "Runs a DOS .COM program once on QEMU's PC (SeaBIOS) with our DOS stand-in, "
	    "headless. Prints what the program wrote to standard output (in UTF-8), its "
	    "exit status, and the tone the speaker played, measured from QEMU's WAV "
	    "recording.",
	    "qemu-run");
	emu::add_program_and_timeout(app, com, options.timeout_seconds, "QEMU");
	app.flag("--file", file, "standard output is a file (AX=4400h says so), not a console");
	app.flag("--counter0-mode3", c.counter0_mode3,
		 "counter 0 set to mode 3 before the start, as an IBM BIOS does (else mode 2, "
		 "as QEMU's BIOS leaves it)");
	// Left out, the count stays 0, which QemuCase takes as the BIOS's own 65536. The check starts
	// at 2, so no count given by the user can mean that.
	app.option("--counter0-count", c.counter0_count,
		   "counter 0 set to this count before the start (2 to 65536), the BIOS's "
		   "tick handler left on IRQ 0 as a crashed game leaves it")
	    .type_name("COUNT")
	    .check(emu::whole_number(2, 65536, "a count from 2 to 65536"));
	// At 8 an instruction takes 2^8 = 256 ns, and 10^9 / 256 is some 3.9 M a second. Each step up
	// halves the speed.
	app.option("--icount-shift", c.icount_shift,
		   "the PC's speed: QEMU's clock advances 2^N ns per instruction, whatever the "
		   "host does (8: about 3.9 M instructions a second, a fast 386; 9: about 2 M, "
		   "a slow 386; 7: about 7.8 M, a 486)")
	    .type_name("N")
	    .check(emu::whole_number(0, 10, "a shift from 0 to 10"))
	    .default_val(c.icount_shift);
	app.flag("--portb-on", c.portb_on, "port B's bits 0 and 1 set before the start");
	app.flag("--dos-clobbers-high", c.dos_clobbers_high,
		 "every INT 21h returns with the upper halves of EAX-EBP changed");
	// The one_of check below must list the same words: one allowed there but missing here would
	// make writes.at() throw after the parse.
	const std::map<std::string, emu::QemuCase::Writes> writes = {
	    {"normal", emu::QemuCase::Writes::normal},
	    {"fail", emu::QemuCase::Writes::fail},
	    {"short", emu::QemuCase::Writes::short_by_one}};
	std::string how = "normal";
	app.option("--writes", how,
		   "how AH=40h writes go: normal, fail (access denied) or short (one byte "
		   "short)")
	    .type_name("HOW")
	    .check(emu::one_of({"normal", "fail", "short"}));
	emu::Option workdir =
	    app.option("--workdir", options.workdir,
		       "keep the run's files here: speaker.wav, console.out (standard output), "
		       "qemu.log, trace.log with --keep-trace; by default nothing is kept")
		.type_name("DIR");
	/* the trace is kept where the run's files are: without a folder named, none */
	app.flag("--keep-trace", options.keep_trace,
		 "with --workdir: keep QEMU's trace of port accesses (large) there")
	    .needs(workdir);
	app.footer("Exit status: the program's own (0 to 255); 2 when it could not be run or "
		   "did not exit (no such file, not a regular file, empty or over 65280 "
		   "bytes, QEMU missing or failing, the time limit, a DOS call the stand-in "
		   "does not answer, Ctrl-C), with the reason. A program still running " +
		   std::to_string(GUEST_LIMIT_S) +
		   " s of the PC's own time after its start is stopped then (QEMU's "
		   "watchdog, on the guest's clock); --timeout is the host's backstop. QEMU "
		   "runs on a private copy in a temporary folder, removed on every exit.");
	// A status of 0 or more ends qemu-run here. Only a negative one means that the options are
	// filled in and the run may go on.
	if (int status = app.parse(argc, argv); status >= 0)
		return status;
	c.console = !file;
	c.writes = writes.at(how);

	// Called before the temporary folder is made and QEMU starts. From here on interrupted() is
	// asked at set points, and run() leaves by its own returns, where scratch goes out of scope.
	emu::catch_interrupts();
	/* the recording is measured here even when it is not kept */
	emu::TempDir scratch;
	std::string error;
	// scratch gets a path only when no folder was named. The WAV line further down relies on that
	// to tell the two cases apart.
	if (options.workdir.empty()) {
		if (!scratch.make("qemu-run", error)) {
			std::fprintf(stderr, "qemu-run: %s\n", error.c_str());
			return 2;
		}
		options.workdir = scratch.path();
	}
	emu::QemuRun run = emu::run_qemu(com, c, options);
	// An interrupt counts as a failure even when QEMU ended on its own, so output that may be
	// incomplete is not shown as a result.
	if (!run.ran || emu::interrupted()) {
		std::fprintf(stderr, "qemu-run: %s\n", run.ran ? "interrupted" : run.error.c_str());
		return 2;
	}
	emu::print_program_output(emu::cp866_to_utf8(run.console));
	// The status is settled before the sound is read: a missing recording prints a line but does
	// not change it.
	int status = tell_end(run.trace, c.icount_shift);

	emu::Sound sound = emu::read_wav(run.wav);
	// A recording that could not be read and one without a tone are told apart, since only the
	// second says that the speaker was silent.
	if (!sound.read)
		std::printf("tone: none recorded (%s)\n", sound.error.c_str());
	else if (sound.tones.empty())
		std::printf("tone: silence\n");
	/* QEMU's sound keeps a clock of its own, a little off the PC's */
	for (const emu::Tone &t : sound.tones)
		std::printf("tone: %.2f Hz for %.0f ms in QEMU's recording, whose clock is its own "
			    "(the verifier times the speaker by the PC's)\n",
			    t.hz, t.ms);
	// An empty path means that --workdir named the folder. Otherwise the recording goes with the
	// temporary folder, and its path would be of no use.
	if (scratch.path().empty())
		std::printf("WAV: %s\n", fs::absolute(run.wav).c_str());
	if (options.keep_trace && !run.trace_file.empty())
		std::printf("trace: %s\n", fs::absolute(run.trace_file).c_str());
	// Asked again because an interrupt may have come while the sound was measured or the results
	// printed. Without this, such a run could still return the program's 0.
	if (emu::interrupted()) {
		std::fprintf(stderr, "qemu-run: interrupted\n");
		return 2;
	}
	return status;
}

} // namespace

int main(int argc, char **argv)
{
	return emu::guarded_main("qemu-run", argc, argv, run);
}
