// fseeko needs a 64-bit off_t on 32-bit POSIX systems.
#define _FILE_OFFSET_BITS 64

#include "core/file_seek.h"

#include <sys/types.h>

bool SeekFile64(std::FILE* file, int64_t offset, int origin) {
#ifdef _WIN32
    return _fseeki64(file, offset, origin) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), origin) == 0;
#endif
}
