/* On QEMU with our DOS stand-in: DOS raises INT 23h when it ends a program
 * on Ctrl-C, and the runtime's handler must switch the speaker off first;
 * a handler must hand on what DOS gave it, and the stand-in sees if not. */
#include <gtest/gtest.h>

#include <filesystem>

#include "qemu.h"

namespace {

emu::QemuRun run(const char *program)
{
	return emu::run_qemu(std::string(DOS_TESTS) + "/" + program, emu::QemuCase{},
			     emu::QemuOptions{});
}

TEST(CtrlC, HandlerSwitchesTheSpeakerOffBeforeDosEndsTheProgram)
{
	const struct {
		const char *program;
		emu::End end;
		uint8_t speaker_bits; /* port B bits 1-0 as last written */
	} cases[] = {
	    {"LEAVEON.COM", emu::End::exit, 0x03}, /* control: leaves it on */
	    {"BREAKER.COM", emu::End::ctrl_c, 0x00},
	};
	for (const auto &k : cases) {
		SCOPED_TRACE(k.program);
		emu::QemuRun r = run(k.program);
		ASSERT_TRUE(r.ran) << r.error;
		EXPECT_EQ(r.trace.end, k.end);

		int last = -1;
		for (const emu::PortAccess &a : r.trace.ports)
			if (a.write && a.port == 0x61)
				last = a.value & 0x03;
		EXPECT_EQ(last, k.speaker_bits);
	}
}

TEST(CtrlC, DefaultHandlerSeesWhatTheProgramsHandlerChanged)
{
	const struct {
		const char *program;
		uint8_t changes; /* emu::Int23Change bits */
	} cases[] = {
	    {"INT23OK.COM", 0},			    /* hands on what it was given */
	    {"INT23REG.COM", emu::int23_registers}, /* SI one up */
	    {"INT23FLG.COM", emu::int23_flags},	    /* carry flipped */
	    {"INT23STK.COM", emu::int23_stack},	    /* a word left pushed */
	    {"BREAKER.COM",
	     0}, /* the runtime's own guard: switches the speaker off, keeps the rest */
	};
	for (const auto &k : cases) {
		SCOPED_TRACE(k.program);
		emu::QemuRun r = run(k.program);
		ASSERT_TRUE(r.ran) << r.error;
		ASSERT_EQ(r.trace.end, emu::End::ctrl_c);
		EXPECT_EQ(r.trace.int23_changes, k.changes);
		EXPECT_EQ(r.trace.int23_changed_state, k.changes != 0);
	}
}

} // namespace
