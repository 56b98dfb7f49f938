/*
 * The page of one verification: one HTML file (inline SVG and CSS, no
 * scripts, its recordings linked) beside the run's folders, showing each case's
 * verdict, setting, output, figures and faults, a timeline picture of the
 * run and the speaker's recording.
 */
#ifndef PAGE_PAGE_H
#define PAGE_PAGE_H

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace page {

/* The page's HTML for a verifier's record; links to the recordings are
 * made relative to dir, the folder the page goes in. */
std::string render_page(const nlohmann::json &record, const std::filesystem::path &dir);

} // namespace page

/* Write the page for record to html (whole or not at all). */
bool write_page(const nlohmann::json &record, const std::filesystem::path &html,
		std::string &error);

#endif
