#pragma once
/* For a library preloaded into another program (LD_PRELOAD): the
 * definition of a function that it stands in front of, to hand on to. */
#include <atomic>
#include <dlfcn.h>

namespace emu {

template <class Fn> class NextDefinition
{
public:
	explicit constexpr NextDefinition(const char *name) : name_(name)
	{
	}

	/* the function, or nullptr if no library after this one defines it */
	Fn get()
	{
		Fn f = fn_.load(std::memory_order_acquire);
		if (!f) {
			/* NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast) dlsym gives
			 * void * */
			f = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name_));
			fn_.store(f, std::memory_order_release);
		}
		return f;
	}

private:
	const char *name_;
	std::atomic<Fn> fn_{nullptr};
};

} // namespace emu
