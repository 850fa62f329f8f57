/* Added to the linker's own script for the shipped executables (cmake/SmallProgram.cmake).
   Nothing in the program unwinds: it has no exceptions and links no unwinder. The unwind tables
   that are left come from the prebuilt zlib and the runtime's start-up code; they are dropped.
   crtbegin's and crtend's pieces stay: together they are a valid, nearly empty table, which is
   what crtbegin hands to an unwinder should a libgcc DLL already be loaded into the process. */
SECTIONS
{
  /DISCARD/ : { EXCLUDE_FILE(*crtbegin.o *crtend.o) *(.eh_frame) }
}
INSERT AFTER .text;
