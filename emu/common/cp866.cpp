#include "cp866.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace emu {

namespace {

/* One conversion state per call: iconv_t is not safe across threads. */
const iconv_t no_converter = (iconv_t)-1; // NOLINT(performance-no-int-to-ptr): iconv's API

struct Converter {
	iconv_t cd = iconv_open("UTF-8", "CP866");
	~Converter()
	{
		if (cd != no_converter)
			iconv_close(cd);
	}
};

} // namespace

std::string cp866_to_utf8(std::string_view text, bool keep_cr)
{
	std::string folded;
	for (size_t i = 0; i < text.size(); i++)
		if (keep_cr || !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
			folded += text[i];

	Converter c;
	if (c.cd == no_converter)
		throw std::runtime_error("iconv has no CP866 (glibc's gconv modules missing?)");
	/* every byte is a character in CP866: at most 3 bytes of UTF-8 each */
	std::string out(folded.size() * 3, '\0');
	char *in = folded.data(), *to = out.data();
	size_t in_left = folded.size(), out_left = out.size();
	while (in_left) {
		if (iconv(c.cd, &in, &in_left, &to, &out_left) != (size_t)-1)
			break;
		if (errno != EILSEQ && errno != EINVAL)
			throw std::runtime_error("iconv from CP866 failed");
		/* not expected for CP866; keep going with U+FFFD */
		in++, in_left--;
		for (char b : std::string("\xEF\xBF\xBD"))
			*to++ = b, out_left--;
	}
	out.resize(out.size() - out_left);
	return out;
}

std::string escape_controls(const std::string &text)
{
	std::string out;
	out.reserve(text.size());
	for (char c : text) {
		const auto b = (unsigned char)c;
		if (c == '\t' || c == '\n' || c == '\r') {
			out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
		} else if (b < 0x20 || b == 0x7f) {
			const char hex[] = "0123456789ABCDEF";
			out += "\\x";
			out += hex[b >> 4];
			out += hex[b & 15];
		} else if (c == '\\') {
			out += "\\\\";
		} else {
			out += c;
		}
	}
	return out;
}

std::string utf8_clip(const std::string &text, size_t chars)
{
	size_t n = 0;
	for (size_t i = 0; i < text.size(); i++)
		if (((unsigned char)text[i] & 0xc0) != 0x80 && n++ == chars)
			return text.substr(0, i) + "...";
	return text;
}

} // namespace emu
