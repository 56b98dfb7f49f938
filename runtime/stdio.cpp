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

int printf(const char *fmt, ...)
{
	__builtin_va_list ap;
	bool before = lost;
	char num[12];
	const char *s;
	int n = 0;

	lost = false;
	__builtin_va_start(ap, fmt);
	for (; *fmt; fmt++) {
		s = num;
		if (*fmt != '%') {
			num[0] = *fmt;
			num[1] = 0;
		} else {
			switch (*++fmt) {
			case 's':
				s = __builtin_va_arg(ap, const char *);
				break;
			case 'c':
				num[0] = (char)__builtin_va_arg(ap, int);
				num[1] = 0;
				break;
			case 'd':
				itoa(__builtin_va_arg(ap, int), num, 10);
				break;
			case 'x':
				itoa(__builtin_va_arg(ap, int), num, 16);
				break;
			default:	/* "%%" and anything unknown: as it stands */
				num[0] = *fmt;
				num[1] = 0;
				if (!*fmt)
					fmt--;
				break;
			}
		}
		for (; *s; s++, n++) {
			if (*s == '\n')
				put('\r');
			put(*s);
		}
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
