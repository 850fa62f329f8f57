#pragma once
// Text into a fixed buffer, as snprintf does it, for the few formats the program writes: "%s",
// "%.*s" (a length given as an int before the text), "%u" and "%%". The result is cut to fit and
// always terminated (unless size is 0); the return value is the length of the whole result, so
// a value >= size means it was cut. Any other '%' sequence is copied as it stands.
//
// The program's own: the runtime's snprintf brings a complete printf with floating point, the
// larger part of the executable, for these few paths and names.
#include <cstddef>

#if defined(__GNUC__)
#define ZEMQRA_FORMAT_CHECK __attribute__((format(printf, 3, 4)))
#else
#define ZEMQRA_FORMAT_CHECK
#endif

int FormatBounded(char* destination, std::size_t size, const char* format, ...) ZEMQRA_FORMAT_CHECK;
