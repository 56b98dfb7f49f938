/*
 * What must not outlive this process, even when it ends on a signal
 * without unwinding its stack: the emulators it started and the private
 * folders it made. A Ctrl-C guard that calls _exit calls end_all() first.
 */
#ifndef EMU_CLEANUP_H
#define EMU_CLEANUP_H

#include <filesystem>
#include <sys/resource.h>
#include <sys/types.h>

namespace emu {

/* A folder to remove on end_all(), until it is dropped. */
void track_folder(const std::filesystem::path &dir);
void drop_folder(const std::filesystem::path &dir);

/* A child (the leader of a process group of its own) to kill on end_all(). */
void track_child(pid_t pid);
/* wait4(pid, ...) for a tracked child; once it is reaped it is no longer
 * tracked, so end_all() never signals a pid the system gave to another. */
pid_t reap_child(pid_t pid, int &status, int options, struct rusage &usage);

/* Kill every tracked child's process group, reap them, and remove every
 * tracked folder. Holds its lock to the end: for a process about to exit. */
void end_all();

} // namespace emu

#endif
