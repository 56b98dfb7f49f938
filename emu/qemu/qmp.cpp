/*
 * Drives a running QEMU through its machine protocol, sending each command as a line of JSON and
 * reading lines until its answer comes. connect() must succeed first; it uses command() itself to
 * leave the greeting's mode. Bytes received gather in buffer_, shared by read_line(), which waits,
 * and saw_event(), which does not. Both paths put event names in events_, so an event that arrives
 * ahead of an answer is still found later.
 */
#include "qmp.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace emu {

namespace {

// Limits each wait for more bytes, not the whole answer: events that keep coming start it anew.
const int answer_ms = 10000; /* QEMU answers a command at once when it runs */

} // namespace

Qmp::~Qmp()
{
	if (fd_ >= 0)
		close(fd_);
}

bool Qmp::connect(const std::filesystem::path &socket_path, std::string &error)
{
	sockaddr_un a{};
	const std::string p = socket_path.string();
	// An equal size is refused too, as the copy below needs a byte for the closing zero.
	if (p.size() >= sizeof a.sun_path) {
		error = "the socket's path is too long: " + p;
		return false;
	}
	a.sun_family = AF_UNIX;
	std::memcpy(a.sun_path, p.c_str(), p.size() + 1);
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0 || ::connect(fd, (sockaddr *)&a, sizeof a) != 0) {
		error = "cannot connect to " + p + ": " + std::strerror(errno);
		if (fd >= 0)
			close(fd);
		return false;
	}
	// Set before the handshake, since read_line() and command() work on fd_. A failure puts it
	// back to -1, so connected() stays false and connect() can be tried again.
	fd_ = fd;
	buffer_.clear();
	events_.clear();
	std::string greeting;
	if (!read_line(greeting, error) || !command("qmp_capabilities", "", error)) {
		close(fd_);
		fd_ = -1;
		return false;
	}
	return true;
}

bool Qmp::take_line(std::string &line)
{
	size_t nl = buffer_.find('\n');
	if (nl == std::string::npos)
		return false;
	line = buffer_.substr(0, nl);
	buffer_.erase(0, nl + 1);
	return true;
}

bool Qmp::read_line(std::string &line, std::string &error)
{
	for (;;) {
		if (take_line(line))
			return true;
		pollfd p{fd_, POLLIN, 0};
		int ready = poll(&p, 1, answer_ms);
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0) {
			error = ready == 0 ? "QEMU did not answer" : std::strerror(errno);
			return false;
		}
		char buf[4096];
		ssize_t n = read(fd_, buf, sizeof buf);
		if (n <= 0) {
			error = "QEMU closed its machine protocol's socket";
			return false;
		}
		buffer_.append(buf, (size_t)n);
	}
}

bool Qmp::command(const std::string &name, const std::string &arguments, std::string &error)
{
	if (fd_ < 0) {
		error = "not connected";
		return false;
	}
	std::string text = "{\"execute\": \"" + name + "\"" +
			   (arguments.empty() ? "" : ", \"arguments\": " + arguments) + "}\n";
	for (size_t sent = 0; sent < text.size();) {
		// Without MSG_NOSIGNAL, a QEMU that has gone would end this process with SIGPIPE instead
		// of giving an error.
		ssize_t n = send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			error = std::string("cannot send to QEMU: ") + std::strerror(errno);
			return false;
		}
		sent += (size_t)n;
	}
	/* events may come first; the answer holds "return" or "error" */
	for (std::string line; read_line(line, error);) {
		note_event(line);
		// Only the line's start counts, so an event with "return" further in is not taken for the
		// answer.
		if (line.rfind("{\"return\"", 0) == 0)
			return true;
		if (line.rfind("{\"error\"", 0) == 0) {
			error = name;
			error.append(": ").append(line);
			return false;
		}
	}
	return false;
}

void Qmp::note_event(const std::string &line)
{
	// With exceptions off, a malformed line gives a value that is no object, and is ignored.
	const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
	if (j.is_object() && j.contains("event") && j["event"].is_string())
		events_.insert(j["event"].get<std::string>());
}

bool Qmp::saw_event(const std::string &name)
{
	if (fd_ < 0)
		return false;
	for (;;) {
		pollfd p{fd_, POLLIN, 0};
		char buf[4096];
		ssize_t n = 0;
		if (poll(&p, 1, 0) <= 0 || (n = read(fd_, buf, sizeof buf)) <= 0)
			break;
		buffer_.append(buf, (size_t)n);
	}
	for (std::string line; take_line(line);)
		note_event(line);
	// Names stay until the next connect(), so an event once seen keeps answering true.
	return events_.count(name) != 0;
}

} // namespace emu
