/* Asks SDL (here the fake one) for the surfaces DOSBox asks for: its
 * screen's at 8 and 32 bits, the logo's twice, and one of another depth.
 * Prints 1 for each surface made and 0 for each refused. */
#include <cstdint>
#include <cstdio>

extern "C" void *SDL_CreateRGBSurface(std::uint32_t, int, int, int, std::uint32_t, std::uint32_t,
				      std::uint32_t, std::uint32_t);

int main()
{
	const int asks[][3] = {
	    {0, 0, 8}, {0, 0, 32}, {640, 400, 32}, {640, 400, 32}, {640, 400, 8}};
	for (const auto &a : asks)
		std::printf("%d", SDL_CreateRGBSurface(0, a[0], a[1], a[2], 0, 0, 0, 0) != nullptr);
	std::printf("\n");
	return 0;
}
