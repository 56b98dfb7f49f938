/*
 * Preloaded into DOSBox (LD_PRELOAD) by the harness on its headless runs:
 * DOSBox's start-up logo skipped. DOSBox 0.74 shows the logo for 0.6 s
 * before the PC starts, polling SDL's clock flat out: on a headless run no
 * one sees it, and it costs a core's 0.6 s every run. DOSBox draws the logo
 * on a surface of 640 x 400 at 32 bits that it makes itself, once, and
 * shows none when it cannot have that surface. Here the first such surface
 * asked for is refused; every other surface, and the PC DOSBox runs, are as
 * they were.
 */
#include <atomic>
#include <cstdint>

#include "next_definition.h"

namespace {

struct Surface; /* SDL_Surface, used only by pointer */
using CreateFn = Surface *(*)(std::uint32_t, int, int, int, std::uint32_t, std::uint32_t,
			      std::uint32_t, std::uint32_t);

constexpr int logo_width = 640, logo_height = 400, logo_depth = 32;

std::atomic<bool> logo_refused{false};

emu::NextDefinition<CreateFn> real_create("SDL_CreateRGBSurface");

} // namespace

extern "C" Surface *SDL_CreateRGBSurface(std::uint32_t flags, int width, int height, int depth,
					 std::uint32_t rmask, std::uint32_t gmask,
					 std::uint32_t bmask, std::uint32_t amask)
{
	if (width == logo_width && height == logo_height && depth == logo_depth &&
	    !logo_refused.exchange(true))
		return nullptr;
	CreateFn create = real_create.get();
	return create ? create(flags, width, height, depth, rmask, gmask, bmask, amask) : nullptr;
}
