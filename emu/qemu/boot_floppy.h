/*
 * Runs a floppy image that boots a PC with no DOS (the stand-in with the
 * screen as its console, emu/standin/boot_disk.h) on QEMU's PC with a
 * VGA, as run_qemu runs a program: its trace, its debug console, the
 * speaker's WAV. The run is over when the screen says so; then the
 * screen's text memory (and, if asked, pictures of it) is taken and a key
 * pressed, on which the stand-in restarts the PC and QEMU ends.
 */
#ifndef EMU_BOOT_FLOPPY_H
#define EMU_BOOT_FLOPPY_H

#include <filesystem>
#include <string>
#include <vector>

#include "qemu.h"

namespace emu {

struct BootFloppyRun {
	QemuRun qemu;		 /* qemu.ran: the run was over and the key restarted the PC */
	std::string text_screen; /* 80x25 characters, each with its attribute, at the end */
};

struct BootFloppyOptions {
	std::filesystem::path workdir; /* as QemuOptions's */
	/* pictures of the screen at the end: PNG or PPM by their names' ends */
	std::vector<std::filesystem::path> screenshots;
	unsigned icount_shift = 8; /* the PC's speed, as QemuCase's */
	int timeout_seconds = default_timeout_seconds;
};

BootFloppyRun run_boot_floppy(const std::filesystem::path &image, const BootFloppyOptions &options);

} // namespace emu

#endif
