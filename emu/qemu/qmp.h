/* A client of QEMU's machine protocol (QMP) on a Unix socket: one command
 * at a time, each answered by a line of JSON, and the events QEMU sends. */
#ifndef EMU_QMP_H
#define EMU_QMP_H

#include <filesystem>
#include <set>
#include <string>

namespace emu {

class Qmp
{
public:
	Qmp() = default;
	Qmp(const Qmp &) = delete;
	Qmp &operator=(const Qmp &) = delete;
	~Qmp();

	/* Connect and leave the greeting's mode; false and why if not (yet). */
	bool connect(const std::filesystem::path &socket, std::string &error);
	bool connected() const
	{
		return fd_ >= 0;
	}
	/* One command, its arguments a JSON object ("" for none): true when
	 * QEMU returned, false with its error or why there was no answer. */
	bool command(const std::string &name, const std::string &arguments, std::string &error);
	/* Whether QEMU has sent the event NAME (e.g. "STOP") since the
	 * connect; reads what has come without waiting for more. */
	bool saw_event(const std::string &name);

private:
	/* The next whole line come so far, if any. */
	bool take_line(std::string &line);
	bool read_line(std::string &line, std::string &error);
	/* Keep the name of an event QEMU sent. */
	void note_event(const std::string &line);
	int fd_ = -1;
	std::string buffer_;
	std::set<std::string> events_;
};

} // namespace emu

#endif
