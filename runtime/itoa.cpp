/* Integer to text in radix 2 to 36; only radix 10 has a sign. */
#include "rt.h"

namespace rt {

char *itoa(int value, char *str, int radix)
{
	unsigned u = value;
	char *end = str;

	if ((unsigned)(radix - 2) <= 34) {
		if (radix == 10 && value < 0) {
			*end++ = '-';
			u = 0 - u;
		}
		/* count the digits, then write them from the last one back */
		unsigned rest = u;
		do
			end++;
		while (rest /= radix);
		char *p = end;
		do {
			unsigned d = u % radix;

			*--p = (char)(d < 10 ? '0' + d : 'a' - 10 + d);
			u /= radix;
		} while (u);
	}
	*end = 0; /* bytes after the NUL stay as they were */
	return str;
}

void *memset(void *dst, int c, size_t n)
{
	char *p = (char *)dst;

	while (n--)
		*p++ = (char)c;
	return dst;
}

} // namespace rt
