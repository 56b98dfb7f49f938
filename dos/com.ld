/*
 * Flat .COM image: everything in one segment from offset 0x100. Nothing
 * runs constructors or destructors: any of them fails the link (kept here
 * so that --gc-sections cannot drop them unseen), and, linked with
 * --orphan-handling=error, so does any section not named here.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
	. = 0x100;
	.text : { *(.init) *(.text .text.*) }
	.rodata : { *(.rodata .rodata.*) }
	.data : { *(.data .data.*) }
	/* What the program writes lies 4 KiB past its code, never in a page
	 * that holds code: an emulator that translates code (QEMU's TCG)
	 * checks every write to such a page for code it must translate anew,
	 * which made the wait's polls three times slower there. The gap costs
	 * no byte of the file (.bss is not in it) and 4 KiB of the segment. */
	ASSERT(SIZEOF(.data) == 0, "written data with initial values would share a page with the code: keep it zeroed (.bss) or constant (.rodata)")
	. += 0x1000;
	__bss_start = .;
	.bss : { *(.bss .bss.*) *(COMMON) }
	. = ALIGN(4);	/* the heap starts here */
	_end = .;
	/* The stack lies above _end, so SP is at least 1 KiB, the stack's
	 * reserve that the heap's limit takes off it in 16 bits (dos/int21.cpp);
	 * and the heap lies within the segment, where CX and DI hold a block
	 * (runtime/heap.cpp zeroes one with rep stosb). */
	ASSERT(_end >= 0x400 && _end <= 0x10000, "the image and its data must lie between 1 and 64 KiB")
	__bss_size = _end - __bss_start;	/* what the entry zeroes */

	.structors : {
		KEEP(*(.preinit_array .init_array .init_array.* .ctors .ctors.*))
		KEEP(*(.fini_array .fini_array.* .dtors .dtors.*))
	}
	ASSERT(SIZEOF(.structors) == 0, "constructors or destructors: a .COM runs none")

	/* what the linker makes for dynamic linking, which a .COM has none of */
	.unused : { *(.got) *(.got.plt) *(.igot.plt) *(.iplt) *(.rel.*) }
	ASSERT(SIZEOF(.unused) == 0, "a .COM has no dynamic linking")

	/* debugging information stays in the ELF file, out of the image */
	.debug_aranges 0 : { *(.debug_aranges) }
	.debug_info 0 : { *(.debug_info) }
	.debug_abbrev 0 : { *(.debug_abbrev) }
	.debug_line 0 : { *(.debug_line) }
	.debug_line_str 0 : { *(.debug_line_str) }
	.debug_frame 0 : { *(.debug_frame) }
	.debug_str 0 : { *(.debug_str) }
	.debug_loc 0 : { *(.debug_loc) }
	.debug_loclists 0 : { *(.debug_loclists) }
	.debug_ranges 0 : { *(.debug_ranges) }
	.debug_rnglists 0 : { *(.debug_rnglists) }
	.debug_addr 0 : { *(.debug_addr) }
	.debug_str_offsets 0 : { *(.debug_str_offsets) }
	.debug_macro 0 : { *(.debug_macro) }

	/DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
