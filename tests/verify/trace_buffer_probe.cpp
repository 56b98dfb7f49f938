/* Writes a line to each of two files, flushing each at once, and prints
 * the size each has on disk then. With QEMU's trace buffer preloaded and
 * the first file named as the trace, that one stays empty until exit. */
#include <cstdio>
#include <sys/stat.h>

int main(int argc, char **argv)
{
	if (argc != 3)
		return 2;
	FILE *trace = std::fopen(argv[1], "w");
	FILE *other = std::fopen(argv[2], "w");
	if (!trace || !other)
		return 2;
	std::fputs("trace line\n", trace);
	std::fflush(trace);
	std::fputs("other line\n", other);
	std::fflush(other);
	struct stat t {
	};
	struct stat o {
	};
	if (stat(argv[1], &t) != 0 || stat(argv[2], &o) != 0)
		return 2;
	std::printf("%lld %lld\n", (long long)t.st_size, (long long)o.st_size);
	return 0; /* exit writes what the trace's buffer holds */
}
