/* What make dist ships: the DOS floppy's files as mtools lists and reads
 * them, the boot floppy's layout, and the same bytes from every build. */
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "boot_disk.h"
#include "cp866.h"
#include "disk.h"
#include "process.h"
#include "psf_font.h"
#include "standin.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

const char *const dist_files[] = {"PITDEMO.COM", "README.TXT", "pitdemo-dos.img",
				  "pitdemo-boot.img", "SHA256SUMS"};

struct Ran {
	int status;
	std::string out; /* standard output and error */
};

Ran run(const std::vector<std::string> &argv, const fs::path &dir,
	const std::vector<std::string> &env = {})
{
	const fs::path log = dir / "command.log";
	emu::ProcessRun p = emu::run_process(argv, env, log, 60);
	Ran r{p.started ? p.exit_status : -1, emu::slurp(log)};
	fs::remove(log);
	return r;
}

/* The line of mdir's listing that names `name`, split at its blanks. */
std::vector<std::string> listed(const std::string &listing, const std::string &name)
{
	std::istringstream lines(listing);
	std::string line;
	while (std::getline(lines, line)) {
		std::istringstream in(line);
		std::vector<std::string> fields;
		for (std::string f; in >> f;)
			fields.push_back(f);
		if (!fields.empty() && fields[0] == name)
			return fields;
	}
	return {};
}

/* README.TXT as it must be: its source's lines in code page 866, CR LF. */
std::string readme_in_utf8_with_cr_lf()
{
	std::ifstream in(README_SOURCE);
	std::string text, line;
	while (std::getline(in, line))
		text += line + "\r\n";
	return text;
}

using DistImages = TempFolder;

TEST_F(DistImages, TheDosFloppyListsTheProgramAndReadmeAndHoldsThemByteForByte)
{
	const std::string img = DIST_DIR "/pitdemo-dos.img";
	const std::string com = emu::slurp(PITDEMO_COM);
	ASSERT_FALSE(com.empty());

	Ran list = run({"mdir", "-i", img, "::"}, dir, {"TZ=UTC"});
	ASSERT_EQ(list.status, 0) << list.out;
	EXPECT_NE(list.out.find("Volume in drive : is PITDEMO"), std::string::npos) << list.out;
	EXPECT_NE(list.out.find(" 2 files "), std::string::npos) << list.out;

	const struct {
		const char *name, *ext;
		std::string bytes;
	} files[] = {
	    {"PITDEMO", "COM", com},
	    {"README", "TXT", emu::slurp(DIST_DIR "/README.TXT")},
	};
	for (const auto &f : files) {
		SCOPED_TRACE(std::string(f.name) + "." + f.ext);
		/* name, extension, size, and the fixed time */
		const std::vector<std::string> row = {f.name, f.ext, std::to_string(f.bytes.size()),
						      "2027-01-01", "0:00"};
		EXPECT_EQ(listed(list.out, f.name), row) << list.out;
		const fs::path copy = dir / (std::string(f.name) + "." + f.ext);
		Ran get = run({"mcopy", "-n", "-i", img, std::string("::") + f.name + "." + f.ext,
			       copy.string()},
			      dir);
		ASSERT_EQ(get.status, 0) << get.out;
		EXPECT_EQ(emu::slurp(copy), f.bytes);
	}
	/* the program is the build's; the text its source in code page 866, CR LF */
	EXPECT_EQ(emu::slurp(DIST_DIR "/PITDEMO.COM"), com);
	const std::string readme = emu::slurp(dir / "README.TXT");
	EXPECT_EQ(emu::cp866_to_utf8(readme, true), readme_in_utf8_with_cr_lf());
	EXPECT_NE(readme.find("\x91\xab\xae\xa2\xae"), std::string::npos)
	    << "no \"Слово\" in code page 866";
}

TEST_F(DistImages, TheBootFloppyHoldsTheStandInTheProgramAndTheCodePage866Font)
{
	const std::string img = emu::slurp(DIST_DIR "/pitdemo-boot.img");
	const std::string com = emu::slurp(PITDEMO_COM);
	ASSERT_EQ(img.size(), emu::boot_floppy_bytes);

	const size_t cfg = emu::standin_image.size(), sector = 512;
	EXPECT_EQ(img.substr(0, cfg),
		  std::string(emu::standin_image.begin(), emu::standin_image.end()));
	EXPECT_EQ((uint8_t)img[510], 0x55);
	EXPECT_EQ((uint8_t)img[511], 0xaa);
	EXPECT_EQ(img.compare(cfg + CFG_MAGIC, 4, "PITV"), 0);
	EXPECT_EQ((uint8_t)img[cfg + CFG_FLAGS], CFG_SCREEN) << "the screen, and no watchdog";
	EXPECT_EQ((uint8_t)img[cfg + CFG_DEVINFO] | (uint8_t)img[cfg + CFG_DEVINFO + 1] << 8,
		  0x80d3)
	    << "standard output a console";
	EXPECT_EQ(img.substr(cfg + sector, com.size()), com);

	std::string error;
	std::vector<uint8_t> glyphs;
	ASSERT_TRUE(dist::cp866_font_file(CONSOLE_FONT, glyphs, error)) << error;
	const size_t lba = (uint8_t)img[cfg + CFG_FONT_LBA] | (uint8_t)img[cfg + CFG_FONT_LBA + 1]
								  << 8;
	ASSERT_GE(lba * sector, cfg + sector + com.size());
	EXPECT_EQ(img.substr(lba * sector, glyphs.size()),
		  std::string(glyphs.begin(), glyphs.end()));
}

/* Two builds, each in a time zone of its own (a time taken from the
 * host's clock or zone then differs by 14 hours), give the same bytes as
 * the build's own dist/. */
TEST_F(DistImages, EveryBuildGivesTheSameBytes)
{
	const struct {
		const char *folder, *zone;
	} builds[] = {{"utc", "TZ=UTC"}, {"line-islands", "TZ=Pacific/Kiritimati"}};
	for (const auto &b : builds) {
		Ran r = run({BUILD_DIST, "--com", PITDEMO_COM, "--bootimg", BOOTIMG, "--font",
			     CONSOLE_FONT, "--out", (dir / b.folder).string()},
			    dir, {b.zone});
		ASSERT_EQ(r.status, 0) << r.out;
	}
	for (const char *f : dist_files) {
		SCOPED_TRACE(f);
		const std::string built = emu::slurp(fs::path(DIST_DIR) / f);
		ASSERT_FALSE(built.empty());
		for (const auto &b : builds)
			EXPECT_TRUE(emu::slurp(dir / b.folder / f) == built)
			    << b.folder << " differs";
	}
	Ran check = run(
	    {"sh", "-c", "cd '" + (dir / "utc").string() + "' && sha256sum -c SHA256SUMS"}, dir);
	EXPECT_EQ(check.status, 0) << check.out;
	for (const char *f : {"PITDEMO.COM", "README.TXT", "pitdemo-dos.img", "pitdemo-boot.img"})
		EXPECT_NE(check.out.find(std::string(f) + ": OK"), std::string::npos) << check.out;
}

/* A build that cannot be made says why, exits 2 and leaves nothing. */
TEST_F(DistImages, ABuildThatCannotBeMadeLeavesNothing)
{
	const fs::path text = dir / "not-a-font";
	std::ofstream(text) << "hello\n";
	const struct {
		const char *what;
		std::vector<std::string> args;
		const char *says;
	} cases[] = {
	    {"no program", {"--com", (dir / "NONE.COM").string()}, "no program at"},
	    {"a font that is none", {"--com", PITDEMO_COM, "--font", text.string()}, "PSF"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const fs::path out = dir / "out";
		fs::create_directories(out);
		std::vector<std::string> argv = {BUILD_DIST, "--bootimg", BOOTIMG, "--out",
						 out.string()};
		argv.insert(argv.end(), c.args.begin(), c.args.end());
		Ran r = run(argv, dir);
		EXPECT_EQ(r.status, 2) << r.out;
		EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
		EXPECT_TRUE(fs::is_empty(out)) << "left behind in " << out;
		fs::remove_all(out);
	}
}

} // namespace
