/* Integer to text in radix 2 to 36; only radix 10 has a sign. */
#include "rt.h"

namespace rt {

char *itoa(int value, char *str, int radix)
{
	unsigned u = value;
	char *p = str, *first;

	if ((unsigned)(radix - 2) <= 34) {
		if (radix == 10 && value < 0) {
			*p++ = '-';
			u = 0 - u;
		}
		first = p;
		do { /* least significant digit first, turned round below */
			unsigned d = u % radix;

			*p++ = (char)(d < 10 ? '0' + d : 'a' - 10 + d);
			u /= radix;
		} while (u);
		for (char *q = p - 1; first < q; first++, q--) {
			char t = *first;

			*first = *q;
			*q = t;
		}
	}
	*p = 0; /* bytes after the NUL stay as they were */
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
