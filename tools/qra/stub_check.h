#pragma once

// `qra create` puts a program in front of every archive it makes, and whoever runs the archive
// runs that program: only ZEMqra's own Windows program may go there. It is known by its
// version information (resources/version.rc), whose product name is ZEMqra's.

#include <cstddef>
#include <cstdint>
#include <string>

// Whether `image` is a 32-bit x86 Windows GUI executable (not a library) whose version
// resource names ZEMqra as its product. False with *reason (a few words) when it is not. Reads
// nothing outside `image`, whatever its headers claim.
bool IsProgramOfThisProject(const uint8_t* image, std::size_t size, std::string* reason);

// Reads the file at `path` (a regular file only: a FIFO or a device is refused, never waited
// on) and checks it as above; false with *error, a message naming the path, when it is not
// ZEMqra's Windows program or cannot be read.
bool CheckStubProgram(const std::string& path, std::string* error);
