/* The boot floppy of a PC with no DOS, booted on QEMU and on Bochs: the
 * verifier's judge holds on each run, and the screen's text memory shows
 * the program's three lines, byte for byte in code page 866, and the exit
 * status; on QEMU a key then restarts the PC. */
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

#include "bochs.h"
#include "boot_disk.h"
#include "boot_floppy.h"
#include "judge.h"
#include "judge_bochs.h"
#include "process.h"
#include "psf_font.h"
#include "standin.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string faults(const verify::CaseResult &r)
{
	std::string s;
	for (const verify::Fault &f : r.faults)
		s += std::string(verify::fault_key(f.code)) + ": " + f.text + "\n";
	return s;
}

/* The rows of the screen hold the program's lines, one after the other,
 * and after them the exit status. */
void expect_on_screen(const std::string &text_screen, const std::vector<std::string> &lines,
		      int exit_status)
{
	const std::vector<std::string> rows = emu::text_rows(text_screen);
	ASSERT_EQ(rows.size(), 25u);
	std::string shown;
	for (const std::string &r : rows)
		shown += r + "\n";
	size_t at = 0;
	while (!lines.empty() && at < rows.size() && rows[at] != lines[0])
		at++;
	for (size_t n = 0; n < lines.size(); n++)
		EXPECT_TRUE(at + n < rows.size() && rows[at + n] == lines[n])
		    << "line " << n + 1 << " not on the screen:\n"
		    << shown;
	bool status_shown = false;
	for (size_t r = at + lines.size(); r < rows.size(); r++)
		status_shown =
		    status_shown ||
		    rows[r].rfind(SCREEN_END_TEXT + std::to_string(exit_status) + ".", 0) == 0;
	EXPECT_TRUE(status_shown) << "no exit status " << exit_status << " after them:\n" << shown;
}

/* Debian's font as the boot floppy carries it: 16 bytes a glyph. */
std::vector<uint8_t> cp866_font()
{
	std::string error;
	std::vector<uint8_t> glyphs;
	EXPECT_TRUE(dist::cp866_font_file(CONSOLE_FONT, glyphs, error)) << error;
	return glyphs;
}

/* A picture QEMU took in PPM (P6, 8 bits a colour). */
struct Picture {
	int width = 0, height = 0;
	std::string rgb;
	bool lit(int x, int y) const
	{
		const size_t at = ((size_t)y * width + x) * 3;
		return rgb[at] || rgb[at + 1] || rgb[at + 2];
	}
};

Picture read_ppm(const fs::path &file)
{
	Picture p;
	std::ifstream in(file, std::ios::binary);
	std::string magic;
	int depth = 0;
	in >> magic >> p.width >> p.height >> depth;
	in.get();
	if (magic != "P6" || depth != 255 || p.width <= 0 || p.height <= 0)
		return {};
	p.rgb.resize((size_t)p.width * p.height * 3);
	in.read(p.rgb.data(), (std::streamsize)p.rgb.size());
	return in ? p : Picture{};
}

/* The screen's picture draws each character of these rows with the
 * font's glyph: 9x16 cells, the glyph's 8 columns lit where its bits are. */
void expect_drawn_with(const Picture &pic, const std::vector<std::string> &rows, size_t first_row,
		       const std::vector<uint8_t> &font)
{
	ASSERT_EQ(pic.width, 80 * 9);
	ASSERT_EQ(pic.height, 25 * 16);
	int wrong = 0;
	for (size_t r = 0; r < rows.size(); r++)
		for (size_t c = 0; c < rows[r].size(); c++) {
			const auto ch = (uint8_t)rows[r][c];
			for (int y = 0; y < 16; y++)
				for (int x = 0; x < 8; x++) {
					const bool bit = font[ch * 16 + y] >> (7 - x) & 1;
					const int px = (int)c * 9 + x,
						  py = (int)(first_row + r) * 16 + y;
					if (pic.lit(px, py) != bit && wrong++ < 5)
						ADD_FAILURE()
						    << "row " << first_row + r << " column " << c
						    << " (byte " << verify::hex(ch)
						    << ") differs from "
						    << "the font at pixel " << px << "," << py;
				}
		}
	EXPECT_EQ(wrong, 0);
}

/* The lines the judge wants for the status bytes it saw, without CR LF. */
std::vector<std::string> lines_for(const std::vector<int> &status)
{
	std::vector<std::string> lines;
	for (size_t n = 0; n < status.size(); n++) {
		std::string l = verify::expected_line((int)n, (uint8_t)status[n]);
		lines.push_back(l.substr(0, l.size() - 2));
	}
	return lines;
}

TEST(BootImage, OnQemuTheJudgeHoldsAndTheScreenShowsTheLines)
{
	emu::BootFloppyOptions o;
	o.workdir = WORK_DIR "/qemu";
	/* a PNG kept to look at, a PPM to check */
	o.screenshots = {WORK_DIR "/boot-screen.png", WORK_DIR "/qemu/screen.ppm"};
	for (const fs::path &p : o.screenshots)
		fs::remove(p);
	emu::BootFloppyRun b = emu::run_boot_floppy(BOOT_IMG, o);
	ASSERT_TRUE(b.qemu.ran) << b.qemu.error;
	EXPECT_EQ(b.qemu.qemu_status, 0) << "the PC's restart ends QEMU (-no-reboot)";
	EXPECT_TRUE(fs::file_size(o.screenshots[0]) > 0);

	verify::CaseResult r =
	    verify::judge_qemu(emu::QemuCase{}, b.qemu, emu::read_wav(b.qemu.wav));
	EXPECT_TRUE(r.ok()) << faults(r);
	ASSERT_EQ(r.status.size(), 3u);
	const std::vector<std::string> lines = lines_for(r.status);
	expect_on_screen(b.text_screen, lines, 0);

	/* drawn in code page 866: the font went into the VGA */
	const std::vector<std::string> rows = emu::text_rows(b.text_screen);
	auto at = std::search(rows.begin(), rows.end(), lines.begin(), lines.end());
	ASSERT_NE(at, rows.end());
	expect_drawn_with(read_ppm(o.screenshots[1]), lines, (size_t)(at - rows.begin()),
			  cp866_font());
}

/* A program with another exit status: 3 on the screen and in the trace. */
TEST_F(TempFolder, ABootFloppyShowsTheProgramsExitStatus)
{
	std::string error;
	const std::vector<uint8_t> glyphs = cp866_font();
	const std::string com = emu::slurp(EXIT3_COM);
	ASSERT_FALSE(com.empty());
	std::vector<uint8_t> img =
	    emu::make_boot_floppy(std::vector<uint8_t>(com.begin(), com.end()), glyphs, error);
	ASSERT_FALSE(img.empty()) << error;
	const fs::path file = dir / "exit3.img";
	{
		std::ofstream f(file, std::ios::binary);
		f.write((const char *)img.data(), (std::streamsize)img.size());
	}
	emu::BootFloppyOptions o;
	emu::BootFloppyRun b = emu::run_boot_floppy(file, o);
	ASSERT_TRUE(b.qemu.ran) << b.qemu.error;
	EXPECT_EQ(b.qemu.trace.end, emu::End::exit);
	EXPECT_EQ(b.qemu.trace.code, 3);
	expect_on_screen(b.text_screen, {}, 3);
}

TEST(BootImage, OnBochsTheJudgeHoldsAndTheScreenShowsTheLines)
{
	const std::string img = emu::slurp(BOOT_IMG);
	ASSERT_EQ(img.size(), emu::boot_floppy_bytes);
	emu::BochsOptions o;
	o.workdir = WORK_DIR "/bochs";
	emu::BochsRun run = emu::run_bochs_floppy(std::vector<uint8_t>(img.begin(), img.end()),
						  emu::standin_screen_end, o);
	ASSERT_TRUE(run.ran) << run.error;
	verify::CaseResult r = verify::judge_bochs(run);
	EXPECT_TRUE(r.ok()) << faults(r);
	ASSERT_EQ(r.status.size(), 3u);
	/* Bochs stops as the run is over: the status is not shown yet */
	const std::vector<std::string> rows = emu::text_rows(run.text_screen);
	const std::vector<std::string> want = lines_for(r.status);
	ASSERT_EQ(rows.size(), 25u);
	auto at = std::search(rows.begin(), rows.end(), want.begin(), want.end());
	EXPECT_NE(at, rows.end()) << "the three lines are not on the screen";
}

} // namespace
