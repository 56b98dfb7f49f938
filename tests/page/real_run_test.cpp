/* The page of a real verification of PITDEMO.COM, opened in Chromium: the
 * page the verifier wrote in its run on every case (test verify_pitdemo,
 * whose record this reads). */
#include <fstream>
#include <gtest/gtest.h>

#include "page_checks.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

TEST(RealRun, PitdemosPageLoadsWithEveryCasesPictureAndSound)
{
	std::ifstream json(PITDEMO_RECORD);
	ASSERT_TRUE(json) << PITDEMO_RECORD << ": no record (run test verify_pitdemo first)";
	nlohmann::json record;
	json >> record;
	ASSERT_EQ(record["exit_code"], 0) << "PITDEMO.COM was not accepted: " << PITDEMO_RECORD;

	ASSERT_TRUE(record.contains("page") && record["page"].is_string());
	fs::path html = record["page"].get<std::string>();
	ASSERT_TRUE(fs::is_regular_file(html)) << html;
	pagetest::Chromium chromium;
	pagetest::check_page_in_browser(chromium, record, html);
	std::printf("page: %s\nscreenshot: %s\n", html.c_str(),
		    (html.parent_path() / "index.png").c_str());
}

} // namespace
