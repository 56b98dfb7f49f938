/*
 * qemu-run [--file] [--workdir DIR] PROGRAM.COM: runs a DOS program once
 * on QEMU's PC with our DOS stand-in, headless. Prints what it wrote (as
 * UTF-8), its exit status, the tone the speaker played as measured from
 * the WAV recording, and where that recording is.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cp866.h"
#include "process.h"
#include "qemu.h"
#include "wav.h"

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
	emu::QemuCase c;
	emu::QemuOptions options;
	const char *com = nullptr;

	bool usage = false;

	for (int i = 1; i < argc; i++) {
		if (!std::strcmp(argv[i], "--file"))
			c.console = false;
		else if (!std::strcmp(argv[i], "--workdir") && i + 1 < argc)
			options.workdir = argv[++i];
		else if (argv[i][0] != '-' && !com)
			com = argv[i];
		else
			usage = true;
	}
	if (!com || usage) {
		std::fprintf(stderr, "usage: qemu-run [--file] [--workdir DIR] PROGRAM.COM\n");
		return 2;
	}
	std::error_code ec;
	std::string error;
	if (options.workdir.empty()) {
		if (!emu::make_temp_dir("qemu-run", options.workdir, error)) {
			std::fprintf(stderr, "qemu-run: %s\n", error.c_str());
			return 2;
		}
	} else if (!fs::create_directories(options.workdir, ec) && ec) {
		std::fprintf(stderr, "qemu-run: cannot make %s\n", options.workdir.c_str());
		return 2;
	}
	emu::QemuRun run = emu::run_qemu(com, c, options);
	if (!run.ran) {
		std::fprintf(stderr, "qemu-run: %s\n", run.error.c_str());
		return 2;
	}
	std::fputs(emu::cp866_to_utf8(run.console).c_str(), stdout);
	if (run.trace.end == emu::End::exit)
		std::printf("exit status: %d (QEMU, DOS stand-in, %.1f s)\n", run.trace.code,
			    run.seconds);
	else if (run.trace.end == emu::End::unsupported)
		std::printf("stopped: the program asked for INT 21h AX=%04Xh, which the stand-in "
			    "does not answer\n",
			    run.trace.unsupported_ax);
	else
		std::printf("the program did not end normally\n");

	emu::Sound sound = emu::read_wav(run.wav);
	if (!sound.read)
		std::printf("tone: none recorded (%s)\n", sound.error.c_str());
	else if (sound.tones.empty())
		std::printf("tone: silence\n");
	for (const emu::Tone &t : sound.tones)
		std::printf("tone: %.2f Hz for %.0f ms\n", t.hz, t.ms);
	std::printf("WAV: %s\n", fs::absolute(run.wav).c_str());
	return 0;
}
