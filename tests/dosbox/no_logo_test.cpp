/* DOSBox's logo skipped on headless runs (emu/dosbox/no_logo.cpp): the
 * logo's surface is refused the first time only, every other surface is
 * made as asked. */
#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "process.h"

namespace {

using NoLogo = TempFolder;

std::string made(const std::filesystem::path &dir, const std::vector<std::string> &env)
{
	emu::ProcessRun run = emu::run_process({NO_LOGO_PROBE}, env, dir / "stdout.txt", 20);
	EXPECT_EQ(run.exit_status, 0) << run.error;
	return emu::slurp(dir / "stdout.txt");
}

TEST_F(NoLogo, OnlyTheFirstLogoSurfaceIsRefused)
{
	EXPECT_EQ(made(dir, {}), "11111\n") << "the fake SDL makes every surface";
	EXPECT_EQ(made(dir, {std::string("LD_PRELOAD=") + DOSBOX_NO_LOGO}), "11011\n");
}

} // namespace
