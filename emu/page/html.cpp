/*
 * Escapes text for markup, formats numbers, and reads JSON fields with a fallback where the
 * library would throw. The readers share one lookup, which gives end() for a missing key or a
 * value that is not an object, and they test the type before converting. list and object return
 * references, into the caller's JSON or to a static empty value, so that JSON must outlive their
 * use.
 */
#include <cstdio>

#include "html.h"

#include "cp866.h"

namespace page {

std::string esc(const std::string &text)
{
	std::string s;

	// Control characters are replaced first, then each character of the result is escaped once, so
	// the & of an added &lt; is not escaped again.
	for (unsigned char c : emu::escape_controls(text)) {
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
		default:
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

namespace {

nlohmann::json::const_iterator field(const nlohmann::json &j, Key key)
{
	return j.is_object() ? j.find(key.name) : j.end();
}

} // namespace

std::string str(const nlohmann::json &j, Key key, const std::string &def)
{
	auto it = field(j, key);
	return it != j.end() && it->is_string() ? it->get<std::string>() : def;
}

int64_t integer(const nlohmann::json &j, Key key, int64_t def)
{
	auto it = field(j, key);
	// is_number accepts floating-point values too, and the conversion drops the fraction: 2.9
	// reads as 2.
	return it != j.end() && it->is_number() ? it->get<int64_t>() : def;
}

double real(const nlohmann::json &j, Key key, double def)
{
	auto it = field(j, key);
	return it != j.end() && it->is_number() ? it->get<double>() : def;
}

bool flag(const nlohmann::json &j, Key key, bool def)
{
	auto it = field(j, key);
	return it != j.end() && it->is_boolean() ? it->get<bool>() : def;
}

bool is_number(const nlohmann::json &j, Key key)
{
	auto it = field(j, key);
	return it != j.end() && it->is_number();
}

const nlohmann::json &list(const nlohmann::json &j, Key key)
{
	static const nlohmann::json none = nlohmann::json::array();
	auto it = field(j, key);
	return it != j.end() && it->is_array() ? *it : none;
}

const nlohmann::json &object(const nlohmann::json &j, Key key)
{
	static const nlohmann::json none;
	auto it = field(j, key);
	return it != j.end() && it->is_object() ? *it : none;
}

std::optional<verify::EventKind> event_kind(const nlohmann::json &e)
{
	return verify::event_kind_from_name(str(e, verify::key::kind));
}

const nlohmann::json *figure(const nlohmann::json &c, verify::Fig fig)
{
	// An entry with the right key but no numeric value is passed over. The check also proves that
	// the value exists, which operator[] on a const object requires.
	for (const nlohmann::json &f : list(c, key::figures))
		if (str(f, key::figure) == verify::fig_key(fig) && is_number(f, key::value))
			return &f[key::value.name];
	return nullptr;
}

std::optional<verify::FaultCode> fault_code(const nlohmann::json &f)
{
	return verify::fault_from_key(str(f, key::code));
}

} // namespace page
