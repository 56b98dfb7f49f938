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
unsigned losses; /* writes that failed or came up short */

void put(char c)
{
	buf[len] = c;
	if (++len == sizeof(buf))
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
#ifndef REAL_MODE
	/* on DOS the entry has zeroed them; simulated PCs run one after another */
	len = 0;
	losses = 0;
#endif
	unbuffered = dos::devinfo(1) & 0x80;
}

bool lost_output()
{
	return losses;
}

void flush()
{
	unsigned short n = len;

	len = 0;
	if (n && dos::write(1, buf, n) != n)
		losses++;
}

/* Knows "%s" and "%%"; any other '%' goes out as it stands. */
int print_strings(const char *fmt, const char *const *args)
{
	unsigned before = losses;
	const char *back = 0; /* where the format goes on after a "%s" */
	char c;
	int n = 0;

	for (;;) {
		c = *fmt++;
		if (!c) {
			if (!back)
				break;
			fmt = back;
			back = 0;
			continue;
		}
		if (c == '%' && !back) {
			if (*fmt == 's') {
				back = fmt + 1;
				fmt = *args++;
				continue;
			}
			if (*fmt == '%')
				fmt++;
		}
		emit(c);
		n++;
	}
	if (unbuffered)
		flush();
	return losses == before ? n : -1;
}

} // namespace rt
