/*
 * First-fit heap over the memory the bottom layer hands out. Each block
 * starts with a word holding its payload size; bit 0 set means in use.
 * Free neighbours merge as the search passes them, and free space at the
 * end goes back to the unused top.
 */
#include "dosapi.h"
#include "internal.h"
#include "rt.h"

namespace rt {

namespace {

char *base;
char *top;	/* first byte never handed out */

size_t &head(char *block)
{
	return *(size_t *)block;
}

} // namespace

void init_heap()
{
	base = top = dos::heap_base();
}

void *calloc(size_t n, size_t size)
{
	const size_t h = sizeof(size_t);
	char *limit = dos::heap_limit();
	char *p = base;
	size_t want, s;

	if (size && n > ((size_t)-1 - 1) / size)
		return 0;
	want = (n * size + 1) & ~(size_t)1;
	for (;;) {
		if (p == top) {
			if (limit < top || (size_t)(limit - top) < h + want)
				return 0;
			head(p) = want;
			top += h + want;
			break;
		}
		s = head(p);
		if (!(s & 1)) {
			char *next;

			while ((next = p + h + s) != top && !(head(next) & 1))
				s += h + head(next);
			if (next == top) {
				top = p;
				continue;
			}
			head(p) = s;
			if (s >= want) {
				if (s - want > h) {
					head(p + h + want) = s - want - h;
					head(p) = want;
				}
				break;
			}
		}
		p += h + (s & ~(size_t)1);
	}
	head(p) |= 1;
	return memset(p + h, 0, n * size);
}

void free(void *ptr)
{
	if (ptr)
		head((char *)ptr - sizeof(size_t)) &= ~(size_t)1;
}

} // namespace rt
