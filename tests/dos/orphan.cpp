/* Code that puts something in a section a flat .COM cannot honour (the
 * build chooses which): its link must fail, not drop the section. */
volatile int touched;

#if defined(WITH_CONSTRUCTOR)
struct Early {
	Early()
	{
		touched = 1;
	}
};
static Early early; /* .init_array */
#elif defined(WITH_DESTRUCTOR)
__attribute__((destructor)) static void late() /* .fini_array */
{
	touched = 2;
}
#elif defined(WITH_STRAY_SECTION)
__attribute__((section(".stray"))) volatile char stray[] = "x";
#endif

int main()
{
#if defined(WITH_STRAY_SECTION)
	return stray[0] + touched;
#else
	return touched;
#endif
}
