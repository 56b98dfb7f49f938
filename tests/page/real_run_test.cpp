/* The page of a real verification of PITDEMO.COM, opened in Chromium: the
 * page the verifier writes (its record's "page"). */
#include <fstream>
#include <gtest/gtest.h>

#include "page_checks.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

TEST(RealRun, PitdemosPageLoadsWithEveryCasesPictureAndSound)
{
	fs::path dir = fs::path(REAL_RUN_DIR), json = dir / "record.json";
	std::error_code ec;
	fs::remove_all(dir, ec);
	fs::create_directories(dir);
	emu::ProcessRun v = emu::run_process(
	    /* one case of each kind of PC: the page, not the program, is on trial */
	    {PITVERIFY, "--case", "console", "--case", "file", "--case", "dosbox", "--case",
	     "bochs", "--workdir", (dir / "run").string(), "--json", json.string(), PITDEMO_COM},
	    {}, dir / "verify.log", 300);
	ASSERT_EQ(v.exit_status, 0) << emu::slurp(dir / "verify.log");
	nlohmann::json record;
	std::ifstream(json) >> record;

	ASSERT_TRUE(record.contains("page") && record["page"].is_string());
	fs::path html = record["page"].get<std::string>();
	ASSERT_TRUE(fs::is_regular_file(html)) << html;
	pagetest::check_page_in_browser(record, html);
	std::printf("page: %s\nscreenshot: %s\n", html.c_str(),
		    (html.parent_path() / "index.png").c_str());
}

} // namespace
