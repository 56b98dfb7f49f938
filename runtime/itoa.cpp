/* Integer to text in radix 2 to 36; only radix 10 has a sign. */
#include "rt.h"

namespace rt {

char *itoa(int value, char *str, int radix)
{
	char digits[32];
	unsigned u = value;
	int i = 0;
	char *p = str;

	if (radix >= 2 && radix <= 36) {
		if (radix == 10 && value < 0) {
			*p++ = '-';
			u = 0 - u;
		}
		do {
			unsigned d = u % radix;

			digits[i++] = (char)(d < 10 ? '0' + d : 'a' - 10 + d);
			u /= radix;
		} while (u);
		while (i)
			*p++ = digits[--i];
	}
	*p = 0;	/* bytes after the NUL stay as they were */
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
