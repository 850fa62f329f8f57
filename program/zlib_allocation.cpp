// zlib's default allocation functions, which inflateBackInit_ refers to for a stream that brings
// none.
// The program's stream brings its own (core/payload_inflater.cpp), so these only keep the
// library's zutil.o, with its error texts and version functions, out of the executable. They
// do what zlib's own do on a 32-bit system: malloc and free.
#include <zlib.h>

#include <cstdlib>

extern "C" {

voidpf zcalloc(voidpf, unsigned items, unsigned size) { return std::malloc(items * size); }

void zcfree(voidpf, voidpf address) { std::free(address); }

}  // extern "C"
