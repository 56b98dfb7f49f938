/* Reading a page's SVG as text, for the tests: an element by id, the
 * pieces between two marks, an attribute's number, a text's words. */
#ifndef TESTS_PAGE_SVG_TEXT_H
#define TESTS_PAGE_SVG_TEXT_H

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace pagetest {

/* The SVG element with this id, as text; empty if there is none. */
std::string svg_of(const std::string &html, const std::string &id);

/* Each piece of s from `open` up to and with `close`. */
std::vector<std::string> pieces(const std::string &s, const std::string &open,
				const std::string &close);

/* An attribute's number in an element's text; NAN if it has none. */
double attr(const std::string &el, const std::string &name);

/* A <text> element's own words (after a <title> inside it). */
std::string inner(const std::string &el);

/* Characters of text as a browser shows them: UTF-8 and entities as one. */
size_t chars(const std::string &text);

/* The letters of a path's d, each with its numbers. */
std::vector<std::pair<char, std::vector<double>>> path_steps(const std::string &path);

/* The record's case of this name (throws if none). */
nlohmann::json &case_named(nlohmann::json &r, const std::string &name);
const nlohmann::json &case_named(const nlohmann::json &r, const std::string &name);

} // namespace pagetest

#endif
