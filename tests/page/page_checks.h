/* What a written page must show in a real browser; shared by the tests on
 * fixture records and on a real run's. */
#ifndef TESTS_PAGE_CHECKS_H
#define TESTS_PAGE_CHECKS_H

#include <filesystem>
#include <nlohmann/json.hpp>

#include "browser.h"

namespace pagetest {

/* Opens the page in the Chromium: no console messages, each case's timeline
 * (and its audio, where it has a recording, linked to a file that is
 * there), and a screenshot kept beside it as index.png. */
void check_page_in_browser(Chromium &chromium, const nlohmann::json &record,
			   const std::filesystem::path &html);

} // namespace pagetest

#endif
