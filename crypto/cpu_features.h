#pragma once

// What the processor and the operating system offer beyond the plain instruction set. Each call
// asks the processor again: callers keep the answer. Everything here is false on processors that
// are not x86, on x86 processors too old to answer (no CPUID), and where the system does not save
// the registers an extension uses.

// The SHA extensions (SHA1RNDS4 and its companions) and the SSSE3 and SSE4.1 instructions used
// around them, on a system that saves the SSE registers: it has enabled XSAVE (and the SSE state
// in it), which every system that runs on a processor with SHA extensions and saves the SSE
// registers does. Older systems that save them without XSAVE simply get the portable code.
bool ProcessorHasShaExtensions();
