/* Code that puts something in a section a flat .COM cannot honour, or
 * takes an argument from the stack, which 16-bit calls cannot pass, or
 * writes data that has an initial value, which would share its code's page (the
 * build chooses which): its link must fail, not drop the section or run. */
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
#elif defined(WITH_WRITTEN_DATA)
volatile int counted = 5; /* .data: written, with an initial value */
#elif defined(WITH_STACK_ARGUMENT)
/* a fourth argument: past the three registers of -mregparm=3 */
__attribute__((noipa)) int sum4(int a, int b, int c, int d)
{
	return a + b + c + d;
}
#endif

int main()
{
#if defined(WITH_STRAY_SECTION)
	return stray[0] + touched;
#elif defined(WITH_WRITTEN_DATA)
	return ++counted + touched;
#elif defined(WITH_STACK_ARGUMENT)
	return sum4(touched, touched + 1, touched + 2, touched + 3);
#else
	return touched;
#endif
}
