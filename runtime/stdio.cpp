/*
 * Standard output as a text stream. Bytes collect in one 512-byte buffer;
 * on a character device every printf hands its text to DOS at once, into
 * a file the buffer goes out when full and at exit. LF leaves as CR LF.
 */
#include "dosapi.h"
#include "internal.h"
#include "rt.h"

namespace rt {

namespace {

char buf[512];
unsigned short len;
bool unbuffered;
bool lost;	/* a write failed or came up short */

void put(char c)
{
	buf[len++] = c;
	if (len == sizeof(buf))
		flush();
}

/* Text stream: LF leaves as CR LF. */
void emit(char c)
{
	if (c == '\n')
		put('\r');
	put(c);
}

} // namespace

void init_stdout()
{
	len = 0;
	lost = false;
	unbuffered = dos::devinfo(1) & 0x80;
}

bool lost_output()
{
	return lost;
}

void flush()
{
	if (len && dos::write(1, buf, len) != len)
		lost = true;
	len = 0;
}

/* Knows "%s" and "%%"; any other '%' goes out as it stands. */
int printf(const char *fmt, ...)
{
	__builtin_va_list ap;
	bool before = lost;
	const char *s;
	int n = 0;

	lost = false;
	__builtin_va_start(ap, fmt);
	for (; *fmt; fmt++) {
		if (*fmt == '%' && fmt[1] == 's') {
			for (s = __builtin_va_arg(ap, const char *); *s; s++, n++)
				emit(*s);
			fmt++;
			continue;
		}
		if (*fmt == '%' && fmt[1] == '%')
			fmt++;
		emit(*fmt);
		n++;
	}
	__builtin_va_end(ap);
	if (unbuffered)
		flush();
	if (lost)
		return -1;
	lost = before;
	return n;
}

} // namespace rt
