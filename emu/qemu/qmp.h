/* A client of QEMU's machine protocol (QMP) on a Unix socket: one command
 * at a time, each answered by a line of JSON. */
#ifndef EMU_QMP_H
#define EMU_QMP_H

#include <filesystem>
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

private:
	bool read_line(std::string &line, std::string &error);
	int fd_ = -1;
	std::string buffer_;
};

} // namespace emu

#endif
