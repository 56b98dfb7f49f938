/* Each verification gets a folder of its own, even many at once. */
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <thread>

#include "../temp_folder.h"
#include "run_dir.h"

namespace {

namespace fs = std::filesystem;

// Sixteen threads ask for a folder under one parent at once, and the paths they get are compared
// for duplicates. The other tests cover a parent that cannot be made and the name of the folder
// beside a program.
class RunDir : public InTempDir<testing::Test>
{
};

TEST_F(RunDir, RunsAtOnceNeverShareAFolder)
{
	const int runs = 16;
	// Sized before the threads start, so each fills its own element without a lock.
	std::vector<fs::path> made(runs);
	std::vector<std::thread> threads;
	fs::path parent = dir / "P.verify"; /* made by whichever comes first */

	threads.reserve(runs);
	for (int i = 0; i < runs; i++)
		threads.emplace_back([&, i] {
			std::string error;
			EXPECT_TRUE(verify::make_run_dir(parent, made[i], error)) << error;
		});
	for (std::thread &t : threads)
		t.join();
	std::set<fs::path> distinct(made.begin(), made.end());
	EXPECT_EQ(distinct.size(), (size_t)runs);
	for (const fs::path &d : made) {
		EXPECT_TRUE(d.is_absolute()) << d;
		EXPECT_TRUE(fs::is_directory(d)) << d;
		EXPECT_EQ(d.parent_path(), parent);
	}
}

TEST_F(RunDir, AParentThatCannotBeMadeIsSaid)
{
	fs::path file = dir / "file";
	// A regular file cannot hold a folder, so making "sub" under it must fail.
	std::ofstream(file) << "x";
	fs::path d;
	std::string error;
	EXPECT_FALSE(verify::make_run_dir(file / "sub", d, error));
	EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

TEST(RunsBeside, TheProgramsNameWithVerify)
{
	// A relative path comes back absolute, with .COM replaced, not added to.
	fs::path p = verify::runs_beside("some/where/P.COM");
	EXPECT_TRUE(p.is_absolute());
	EXPECT_EQ(p.filename(), "P.verify");
	EXPECT_EQ(p.parent_path().filename(), "where");
}

} // namespace
