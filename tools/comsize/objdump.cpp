/* objdump started with an argument vector (no shell), its output read through a pipe. */
#include "objdump.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace comsize {

std::string objdump_listing(const std::string &objdump, const std::string &elf)
{
	/* the code is real mode's: 16-bit unless a prefix says otherwise */
	std::vector<std::string> args = {objdump,	    "-h",	 "-dl", "-M",
					 "i8086",	    "--inlines", "-w",	"-z",
					 "--insn-width=16", "--",	 elf};
	std::vector<char *> argv;
	int fd[2];

	argv.reserve(args.size() + 1);
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	if (pipe(fd) != 0)
		throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
	pid_t pid = fork();
	if (pid < 0) {
		close(fd[0]);
		close(fd[1]);
		throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
	}
	if (pid == 0) {
		dup2(fd[1], 1);
		close(fd[0]);
		close(fd[1]);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	close(fd[1]);

	std::string out;
	char buf[65536];
	for (;;) {
		ssize_t n = read(fd[0], buf, sizeof(buf));
		if (n > 0)
			out.append(buf, (std::size_t)n);
		else if (n == 0 || errno != EINTR)
			break;
	}
	close(fd[0]);

	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
		throw std::runtime_error("could not start " + objdump);
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		throw std::runtime_error(objdump + " failed on " + elf);
	return out;
}

} // namespace comsize
