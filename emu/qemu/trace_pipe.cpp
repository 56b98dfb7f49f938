#include "trace_pipe.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace emu {

TracePipe::~TracePipe()
{
	close_fds();
	if (thread_.joinable())
		thread_.join();
	if (keep_)
		std::fclose(keep_);
}

void TracePipe::close_fds()
{
	if (write_fd_ >= 0)
		close(write_fd_);
	write_fd_ = -1;
}

bool TracePipe::start(const std::filesystem::path &keep, std::string &error)
{
	int fds[2];
	if (pipe2(fds, O_CLOEXEC) < 0) {
		error = std::string("cannot make a pipe for QEMU's trace: ") + std::strerror(errno);
		return false;
	}
	read_fd_ = fds[0];
	write_fd_ = fds[1];
	/* room for a burst while this thread waits for a core */
	fcntl(write_fd_, F_SETPIPE_SZ, 1 << 20);
	if (!keep.empty() && !(keep_ = std::fopen(keep.c_str(), "w"))) {
		error = "cannot write " + keep.string() + ": " + std::strerror(errno);
		close(read_fd_);
		read_fd_ = -1;
		close_fds();
		return false;
	}
	thread_ = std::thread([this] { read_all(); });
	return true;
}

namespace {

/* QEMU's log: the pipe, its descriptor 3. */
const char trace_log[] = "/dev/fd/3";

} // namespace

void TracePipe::hand_to(std::vector<std::string> &argv, std::vector<std::string> &env,
			ProcessControl &control)
{
	for (size_t i = 1; i < argv.size(); i++)
		if (argv[i - 1] == "-D")
			argv[i] = trace_log;
	std::error_code ec;
	if (std::filesystem::is_regular_file(QEMU_TRACE_BUFFER, ec)) {
		env.push_back(std::string("LD_PRELOAD=") + QEMU_TRACE_BUFFER);
		env.push_back(std::string("PITTRACE_FILE=") + trace_log);
	}
	control.fd3 = write_fd_; /* closed by run_process */
	write_fd_ = -1;
}

void TracePipe::read_all()
{
	const size_t size = 1 << 20;
	std::vector<char> buf(size + 1);
	size_t have = 0; /* bytes of a line not yet whole, at the front */
	for (;;) {
		ssize_t n = read(read_fd_, buf.data() + have, size - have);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		bytes_.fetch_add((uint64_t)n, std::memory_order_relaxed);
		if (keep_)
			std::fwrite(buf.data() + have, 1, (size_t)n, keep_);
		have += (size_t)n;
		size_t from = 0;
		for (char *nl; (nl = (char *)std::memchr(buf.data() + from, '\n', have - from));) {
			const size_t next = (size_t)(nl - buf.data()) + 1;
			const char after = buf[next];
			buf[next] = '\0';
			reader_.feed(buf.data() + from);
			buf[next] = after;
			from = next;
		}
		if (from == 0 && have == size) /* no line is that long: not QEMU's */
			from = have;
		std::memmove(buf.data(), buf.data() + from, have - from);
		have -= from;
	}
	/* what is left is a line cut short: a killed QEMU's last block */
	close(read_fd_);
	read_fd_ = -1;
}

ProgramTrace TracePipe::finish()
{
	close_fds();
	if (thread_.joinable())
		thread_.join();
	if (keep_) {
		std::fclose(keep_);
		keep_ = nullptr;
	}
	return reader_.finish();
}

} // namespace emu
