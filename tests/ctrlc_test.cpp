/* On QEMU with our DOS stand-in: DOS raises INT 23h when it ends a program
 * on Ctrl-C, and the runtime's handler must switch the speaker off first. */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "qemu.h"

namespace {

struct Case {
	const char *program;
	emu::End end;
	uint8_t speaker_bits; /* port B bits 1-0 as last written */
};

TEST(CtrlC, HandlerSwitchesTheSpeakerOffBeforeDosEndsTheProgram)
{
	const Case cases[] = {
	    {"LEAVEON.COM", emu::End::exit, 0x03}, /* control: leaves it on */
	    {"BREAKER.COM", emu::End::ctrl_c, 0x00},
	};
	for (const Case &k : cases) {
		emu::QemuOptions options;
		options.workdir =
		    std::filesystem::temp_directory_path() /
		    ("ctrlc-" + std::string(k.program) + "-" + std::to_string(getpid()));
		std::filesystem::create_directories(options.workdir);
		struct Cleanup {
			std::filesystem::path dir;
			~Cleanup()
			{
				std::filesystem::remove_all(dir);
			}
		} cleanup{options.workdir};
		emu::QemuRun run = emu::run_qemu(std::string(DOS_TESTS) + "/" + k.program,
						 emu::QemuCase{}, options);
		ASSERT_TRUE(run.ran) << k.program << ": " << run.error;
		EXPECT_EQ(run.trace.end, k.end) << k.program;

		int last = -1;
		for (const emu::PortAccess &a : run.trace.ports)
			if (a.write && a.port == 0x61)
				last = a.value & 0x03;
		EXPECT_EQ(last, k.speaker_bits) << k.program;
	}
}

} // namespace
