/*
 * Takes SVG markup apart with plain string searches, not a parser, so that tests can measure what
 * a page draws. An element is cut out first, then its numbers, words or path steps are read from
 * that text. The case_named pair looks up the record's side.
 */
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "svg_text.h"

namespace pagetest {

std::string svg_of(const std::string &html, const std::string &id)
{
	size_t at = html.find("id=\"" + id + "\"");
	return at == std::string::npos ? "" : html.substr(at, html.find("</svg>", at) - at);
}

std::vector<std::string> pieces(const std::string &s, const std::string &open,
				const std::string &close)
{
	std::vector<std::string> v;
	// The search resumes one character on, so an opening mark inside a piece starts a piece of its
	// own.
	for (size_t at = s.find(open); at != std::string::npos; at = s.find(open, at + 1))
		v.push_back(s.substr(at, s.find(close, at) - at + close.size()));
	return v;
}

double attr(const std::string &el, const std::string &name)
{
	// The leading space keeps x from matching inside cx; the 3 skips that space, the equals sign
	// and the quote.
	size_t at = el.find(" " + name + "=\"");
	return at == std::string::npos ? NAN : std::stod(el.substr(at + name.size() + 3));
}

std::string inner(const std::string &el)
{
	const size_t end = el.rfind("</text>");
	// Starts after the last tag before the end: "<text><title>a</title>b</text>" gives "b".
	const size_t from = el.rfind('>', end == std::string::npos ? el.size() : end) + 1;
	return el.substr(from, (end == std::string::npos ? el.size() : end) - from);
}

size_t chars(const std::string &text)
{
	size_t n = 0;
	// UTF-8 continuation bytes are not counted, and an entity is jumped over to its semicolon:
	// "é&lt;" is 2.
	for (size_t i = 0; i < text.size(); i++)
		if (((unsigned char)text[i] & 0xc0) != 0x80) {
			n++;
			if (text[i] == '&')
				i = text.find(';', i);
		}
	return n;
}

std::vector<std::pair<char, std::vector<double>>> path_steps(const std::string &path)
{
	std::vector<std::pair<char, std::vector<double>>> steps;
	// The path must have a d whose numbers are parted by spaces or letters: "M10 5L20 5" gives M
	// with 10, 5 and L with 20, 5.
	const size_t at = path.find(" d=\"") + 4;
	const std::string d = path.substr(at, path.find('"', at) - at);
	for (size_t i = 0; i < d.size();) {
		if (std::isalpha((unsigned char)d[i])) {
			steps.push_back({d[i], {}});
			i++;
		} else if (d[i] == ' ' || steps.empty()) {
			i++;
		} else {
			size_t used;
			steps.back().second.push_back(std::stod(d.substr(i), &used));
			i += used;
		}
	}
	return steps;
}

// Returns a reference into r, so a test can alter the case in place.
nlohmann::json &case_named(nlohmann::json &r, const std::string &name)
{
	for (nlohmann::json &c : r["cases"])
		if (c["name"] == name)
			return c;
	throw std::runtime_error("no case " + name);
}

const nlohmann::json &case_named(const nlohmann::json &r, const std::string &name)
{
	for (const nlohmann::json &c : r.at("cases"))
		if (c["name"] == name)
			return c;
	throw std::runtime_error("no case " + name);
}

} // namespace pagetest
