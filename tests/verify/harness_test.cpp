/* The emulator harnesses' own handling of folders and of a missing emulator. */
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include "dosbox.h"
#include "process.h"
#include "qemu.h"

namespace {

namespace fs = std::filesystem;

/* A private folder, and a .COM in it that ends at once with return code 3. */
class Harness : public testing::Test
{
protected:
	void SetUp() override
	{
		std::string error;
		ASSERT_TRUE(emu::make_temp_dir("harness-test", dir, error)) << error;
		com = dir / "EXIT3.COM";
		std::ofstream(com, std::ios::binary)
		    << "\xb8\x03\x4c\xcd\x21"; /* AX=4C03h, INT 21h */
	}
	void TearDown() override
	{
		fs::remove_all(dir);
	}
	/* Sets an environment variable for this test only. */
	void set_env(const char *name, const std::string &value)
	{
		const char *old = std::getenv(name);
		saved.push_back({name, old ? old : "", old != nullptr});
		setenv(name, value.c_str(), 1);
	}
	~Harness() override
	{
		for (auto it = saved.rbegin(); it != saved.rend(); ++it)
			if (it->had)
				setenv(it->name, it->value.c_str(), 1);
			else
				unsetenv(it->name);
	}

	fs::path dir, com;
	struct Saved {
		const char *name;
		std::string value;
		bool had;
	};
	std::vector<Saved> saved;
};

TEST_F(Harness, DosboxRemovesTheFolderItMade)
{
	fs::path tmp = dir / "tmp";
	fs::create_directories(tmp);
	set_env("TMPDIR", tmp.string());

	emu::DosboxRun run = emu::run_dosbox(com);
	ASSERT_TRUE(run.ran) << run.error;
	EXPECT_EQ(run.exit_status, 3);
	EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
}

TEST_F(Harness, DosboxMountsAFolderWithSpaces)
{
	emu::DosboxOptions o;
	o.workdir = dir / "a b  c";
	fs::create_directories(o.workdir);

	emu::DosboxRun run = emu::run_dosbox(com, o);
	ASSERT_TRUE(run.ran) << run.error;
	EXPECT_EQ(run.exit_status, 3);
}

TEST_F(Harness, DosboxRefusesAFolderWithAQuote)
{
	emu::DosboxOptions o;
	o.workdir = dir / "a\"b";

	emu::DosboxRun run = emu::run_dosbox(com, o);
	EXPECT_FALSE(run.ran);
	EXPECT_NE(run.error.find("cannot mount"), std::string::npos) << run.error;
}

TEST_F(Harness, QemuMissingIsToldAsSuch)
{
	set_env("PATH", (dir / "empty").string());
	emu::QemuOptions o;
	o.workdir = dir;

	emu::QemuRun run = emu::run_qemu(com, emu::QemuCase{}, o);
	EXPECT_FALSE(run.ran);
	EXPECT_EQ(run.error.rfind("could not start qemu-system-i386", 0), 0u) << run.error;
}

} // namespace
