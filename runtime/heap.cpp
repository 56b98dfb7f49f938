/*
 * Heap over the memory the bottom layer hands out (aligned for a Block).
 * Blocks are carved from the bottom up, each after a word that holds its
 * size; freed blocks go on a list and are handed out again, first fit, to
 * requests they can hold. A freed block at the very end is given back to
 * the unused top instead.
 */
#include "dosapi.h"
#include "internal.h"
#include "rt.h"

namespace rt {

namespace {

struct Block {
	size_t size; /* bytes after this header */
	Block *next; /* on the free list */
};

/* the payload, and the link of a freed block, start right after the size */
static_assert(sizeof(size_t) == sizeof(Block *), /* NOLINT(bugprone-sizeof-expression) */
	      "a Block is two words");

char *top;   /* first byte never handed out */
char *limit; /* the heap's end, fixed at start-up */
Block *freed;

} // namespace

void init_heap()
{
	top = dos::heap_base();
	limit = dos::heap_limit();
#ifndef REAL_MODE
	freed = 0; /* on DOS the entry has zeroed it */
#endif
}

void *calloc(size_t n, size_t size)
{
	const size_t align = alignof(Block);
	size_t bytes = n * size;
	/* whole Blocks keep every header aligned; the smallest has room for
	 * the free-list link */
	size_t want = (bytes + align - 1) & ~(align - 1);
	Block **link = &freed;
	Block *b;

	if ((size && bytes / size != n) || want < bytes)
		return 0;
	if (!want)
		want = align;
	while ((b = *link) && b->size < want)
		link = &b->next;
	if (b) {
		*link = b->next;
	} else {
		size_t room = top < limit ? (size_t)(limit - top) : 0;

		if (room < sizeof(size_t) || want > room - sizeof(size_t))
			return 0;
		b = (Block *)top;
		b->size = want;
		top += sizeof(size_t) + want;
	}
#ifdef REAL_MODE
	/* with 16-bit DI and CX: every block lies in the program's 64 KiB
	 * segment (dos/com.ld checks where the heap starts; it ends below SP) */
	void *p = &b->next;
	asm volatile("rep stosb" : "+D"(p), "+c"(bytes) : "a"(0) : "memory");
	return &b->next;
#else
	return memset(&b->next, 0, bytes);
#endif
}

void free(void *ptr)
{
	Block *b;

	if (!ptr)
		return;
	b = (Block *)((char *)ptr - sizeof(size_t));
	if ((char *)&b->next + b->size == top) {
		top = (char *)b;
	} else {
		b->next = freed;
		freed = b;
	}
}

} // namespace rt
