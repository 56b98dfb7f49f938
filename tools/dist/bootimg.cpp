/*
 * bootimg: a 1.44 MB floppy image that boots a PC with no DOS into a
 * .COM program: our DOS stand-in, the screen its console, with a code
 * page 866 font picked from a Linux console font loaded into the VGA.
 */
#include <cstdio>

#include "boot_disk.h"
#include "command_line.h"
#include "psf_font.h"
#include "whole_file.h"

namespace {

// Builds the whole image in memory before the output is touched, so a bad program or font leaves
// an existing output file as it was. Each failing step puts its reason in error, which is printed
// before returning 2.
int run(int argc, char **argv)
{
	std::string com, output, font_file = "/usr/share/consolefonts/FullCyrSlav-VGA16.psf.gz";

	emu::OptionParser app(
	    "Makes a 1.44 MB floppy image that boots a PC with no DOS into a .COM "
	    "program: our DOS stand-in loads a code page 866 font into the VGA, runs "
	    "the program with the screen as its console (the BIOS's teletype), then "
	    "shows its exit status and restarts the PC on a key.",
	    "bootimg");
	app.option("PROGRAM.COM", com,
		   "the program (1 to " + std::to_string(emu::max_com_bytes) + " bytes)")
	    .required()
	    .type_name("");
	app.option("-o,--output", output, "the image to write (written whole or not at all)")
	    .required()
	    .type_name("IMG");
	// font_file already holds its path before parsing, so the option may be left out; default_val
	// repeats that same value.
	app.option("--font", font_file,
		   "a console font, PSF 1 or 2 with a Unicode table, 8x16, gzip-compressed "
		   "or not: the glyph of each code page 866 byte is picked by its character")
	    .default_val(font_file)
	    .type_name("FONT.psf.gz");
	app.footer("Exit status: 0 the image is written; 2 it could not be (the program, the "
		   "font or the image's folder), with the reason on standard error.");
	// Zero or more ends the run with that exit status; only a negative value lets the work go on.
	if (int status = app.parse(argc, argv); status >= 0)
		return status;

	std::string bytes, error;
	std::vector<uint8_t> font, image;
	if (!emu::read_com(com, bytes, error)) {
		std::fprintf(stderr, "bootimg: %s\n", error.c_str());
		return 2;
	}
	if (!dist::cp866_font_file(font_file, font, error)) {
		std::fprintf(stderr, "bootimg: the font %s: %s\n", font_file.c_str(),
			     error.c_str());
		return 2;
	}
	// A failed build shows as an empty image, and the short circuit then keeps write_whole_file
	// from running; both calls report through the same error.
	image =
	    emu::make_boot_floppy(std::vector<uint8_t>(bytes.begin(), bytes.end()), font, error);
	if (image.empty() ||
	    !emu::write_whole_file(output, std::string(image.begin(), image.end()), error)) {
		std::fprintf(stderr, "bootimg: %s\n", error.c_str());
		return 2;
	}
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	return emu::guarded_main("bootimg", argc, argv, run);
}
