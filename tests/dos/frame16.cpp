/*
 * Instructions whose operand size .code16gcc sets: the .COM build's
 * assembler gives each its 32-bit form, as the compiler meant it, while
 * calls and returns become 16-bit (dos/as16/as). main returns sum_n(3),
 * 4, only if every one pushed and popped what the compiler meant; built
 * with one WITH_* it also holds a call or return that 16-bit calls and
 * returns cannot take, which the build must refuse.
 */

/* alloca keeps a frame pointer: the compiler ends the function with leave */
__attribute__((noipa)) int sum_n(int n)
{
	volatile char *a = (volatile char *)__builtin_alloca(n);

	a[0] = (char)n;
	return a[0] + 1;
}

namespace {

/* ESP before the push, after it and after the pop; a cell to pop into */
unsigned long before, pushed, after, cell;

/* NAME(): the bytes PUSH put on the stack, if POP took them off again; else 0. */
#define STACK_BYTES(name, push, pop)                                                               \
	__attribute__((noipa)) unsigned long name()                                                \
	{                                                                                          \
		asm volatile("movl %%esp, %0\n\t" push "\n\tmovl %%esp, %1\n\t" pop                \
			     "\n\tmovl %%esp, %2"                                                  \
			     : "=m"(before), "=m"(pushed), "=m"(after), "+m"(cell)                 \
			     :                                                                     \
			     : "memory", "cc");                                                    \
		return after == before ? before - pushed : 0;                                      \
	}

STACK_BYTES(push_immediate, "push $1", "pop %3")
STACK_BYTES(push_memory, "push %3", "pop %3")
STACK_BYTES(push_segment, "push %%ds", "pop %%ds")
STACK_BYTES(push_flags, "pushf", "popf")
STACK_BYTES(push_all, "pusha", "popa")
STACK_BYTES(enter_frame, "enter $0, $0", "leave")

#if defined(WITH_INDIRECT_CALL)
int (*volatile hook)(int) = sum_n;
#endif

/* Each a call or return that 16-bit returns cannot take; never run. */
__attribute__((noipa)) int unsound()
{
#if defined(WITH_INDIRECT_CALL)
	return hook(3) + 1;
#elif defined(WITH_INDIRECT_CALL_MEMORY)
	asm volatile("call *%0" : : "m"(cell));
#elif defined(WITH_FAR_CALL)
	asm volatile("lcall $0, $0x100");
#elif defined(WITH_FAR_RETURN)
	asm volatile("lret");
#elif defined(WITH_RETURN_POPPING)
	asm volatile("ret $2");
#elif defined(WITH_IRET)
	asm volatile("iret");
#elif defined(WITH_CALL_32)
	asm volatile("calll _Z5sum_ni");
#endif
	return 0;
}

} // namespace

int main()
{
	/* what .code16gcc makes of each: 32-bit pushes, eight registers for pusha */
	const unsigned long dword = 4;

	if (push_immediate() != dword || push_memory() != dword || push_segment() != dword ||
	    push_flags() != dword || push_all() != 8 * dword || enter_frame() != dword)
		return 100;
	if (cell == 2) /* never: keeps unsound() in the program */
		return unsound();
	return sum_n(3);
}
