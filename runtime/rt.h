/*
 * The runtime's own interface: the C library calls the program makes, and
 * the start-up and exit steps that the bottom layer (real DOS or the
 * simulated PC) runs around main.
 */
#ifndef RT_H
#define RT_H

namespace rt {

typedef __SIZE_TYPE__ size_t;

/* Standard output: a text stream, LF goes out as CR LF. printf knows
 * "%s" and "%%"; its arguments are strings, handed on as one array. The
 * result is the number of bytes, or -1 if any of them was lost. */
int print_strings(const char *fmt, const char *const *args);
template <typename... Strings> int printf(const char *fmt, Strings... strings)
{
	if constexpr (sizeof...(strings) == 0) {
		return print_strings(fmt, 0);
	} else {
		const char *const args[] = {strings...};

		return print_strings(fmt, args);
	}
}
void flush();

char *itoa(int value, char *str, int radix);
void *memset(void *dst, int c, size_t n);

/* Heap over what the bottom layer hands out (the rest of the segment). */
void *calloc(size_t n, size_t size);
void free(void *p);

/* Busy wait measured on timer counter 0. */
void delay(unsigned short ms);

/* Before main: choose stdout buffering, prepare the wait, guard Ctrl-C. */
void start();
/* After main: flush stdout; the exit status, 1 if any output was lost. */
int finish(int status);
/* The whole run: start, main, finish; the exit status. */
int run();
#ifdef REAL_MODE
/* The whole run, then DOS ends the program with its exit status. */
[[noreturn]] void run_and_exit();
#endif
/* DOS is about to end the program on Ctrl-C: silence the speaker. The
 * simulated PC calls it; on real DOS the INT 23h stub does the same itself. */
void on_break();

} // namespace rt

#endif
