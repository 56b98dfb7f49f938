#include <cstdio>

#include "html.h"

namespace page {

std::string esc(const std::string &text)
{
	std::string s;

	for (unsigned char c : text) {
		switch (c) {
		case '<':
			s += "&lt;";
			break;
		case '>':
			s += "&gt;";
			break;
		case '&':
			s += "&amp;";
			break;
		case '"':
			s += "&quot;";
			break;
		case '\r':
			s += "\\r";
			break;
		case '\n':
			s += "\\n";
			break;
		case '\t':
			s += "\\t";
			break;
		default:
			if (c < 0x20 || c == 0x7f)
				s += "\ufffd";
			else
				s += (char)c;
		}
	}
	return s;
}

std::string num(double v, int decimals)
{
	char b[64];
	std::snprintf(b, sizeof b, "%.*f", decimals, v);
	return b;
}

std::string str(const nlohmann::json &j, const char *key, const std::string &def)
{
	auto it = j.find(key);
	return it != j.end() && it->is_string() ? it->get<std::string>() : def;
}

int64_t integer(const nlohmann::json &j, const char *key, int64_t def)
{
	auto it = j.find(key);
	return it != j.end() && it->is_number() ? it->get<int64_t>() : def;
}

double real(const nlohmann::json &j, const char *key, double def)
{
	auto it = j.find(key);
	return it != j.end() && it->is_number() ? it->get<double>() : def;
}

const nlohmann::json &list(const nlohmann::json &j, const char *key)
{
	static const nlohmann::json none = nlohmann::json::array();
	auto it = j.is_object() ? j.find(key) : j.end();
	return it != j.end() && it->is_array() ? *it : none;
}

} // namespace page
