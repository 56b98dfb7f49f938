/* The page of a real verification of PITDEMO.COM, opened in Chromium: the
 * page the verifier writes (its record's "page"), or, from a verifier that
 * writes none, the page pitpage makes from its record. */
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
	    {PITVERIFY, "--workdir", (dir / "run").string(), "--json", json.string(), PITDEMO_COM},
	    {}, dir / "verify.log", 300);
	ASSERT_EQ(v.exit_status, 0) << emu::slurp(dir / "verify.log");
	nlohmann::json record;
	std::ifstream(json) >> record;

	fs::path html;
	if (record.contains("page") && record["page"].is_string()) {
		html = record["page"].get<std::string>();
	} else {
		html = dir / "run" / "index.html";
		emu::ProcessRun p = emu::run_process({PITPAGE, json.string(), "-o", html.string()},
						     {}, dir / "pitpage.log", 60);
		ASSERT_EQ(p.exit_status, 0) << emu::slurp(dir / "pitpage.log");
	}
	ASSERT_TRUE(fs::is_regular_file(html)) << html;
	pagetest::check_page_in_browser(record, html);
	std::printf("page: %s\nscreenshot: %s\n", html.c_str(),
		    (html.parent_path() / "index.png").c_str());
}

} // namespace
