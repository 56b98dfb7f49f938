/*
 * Builds SVG elements as strings from the inside out: el() escapes attribute values but inserts
 * inner as it is, so callers must escape plain text first.
 */
#include "svg.h"

#include "html.h"

namespace page {

std::string el(const char *name, Attrs attrs, const std::string &inner)
{
	std::string s = std::string("<") + name;
	for (const auto &[key, value] : attrs)
		s += std::string(" ") + key + "=\"" + esc(value) + "\"";
	if (inner.empty())
		return s + "/>";
	return s + ">" + inner + "</" + name + ">";
}

std::string at(double v)
{
	return num(v, 1);
}

std::string tip(const std::string &text)
{
	return "<title>" + esc(text) + "</title>";
}

} // namespace page
