/* SDL's surface maker as the probe sees it: every surface asked for is
 * made (a pointer to a byte of its own), so that a refusal can only come
 * from the library preloaded before this one. */
#include <cstdint>

namespace {
char surface;
}

extern "C" void *SDL_CreateRGBSurface(std::uint32_t, int, int, int, std::uint32_t, std::uint32_t,
				      std::uint32_t, std::uint32_t)
{
	return &surface;
}
