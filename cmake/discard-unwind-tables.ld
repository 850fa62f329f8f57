/* Added to the linker's own script for the shipped executables (cmake/SmallProgram.cmake).
   Nothing in the program unwinds: it has no exceptions and links no unwinder. The unwind tables
   that are left come from the prebuilt zlib and the runtime's start-up code; they are dropped.
   crtbegin's and crtend's pieces stay: together they are a valid, nearly empty table, which is
   what crtbegin hands to an unwinder should a libgcc DLL already be loaded into the process.
   The import libraries' jump stubs go too: the system's headers declare every function the
   program imports as dllimport, so each call goes through the import table itself and no stub
   is reached (the link fails should one ever be). */
SECTIONS
{
  /DISCARD/ : {
    EXCLUDE_FILE(*crtbegin.o *crtend.o) *(.eh_frame)
    *libkernel32.a:*(.text) *libuser32.a:*(.text) *libgdi32.a:*(.text) *libadvapi32.a:*(.text)
    *libmsvcrt.a:libmsvcrt_defs*.o(.text)
  }
}
INSERT AFTER .text;
