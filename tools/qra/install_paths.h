#pragma once

// Where `qra create` finds the Windows program it puts in front of an archive when no --stub
// is given: in the installed layout beside its own executable, then in the build tree it was
// built from, for development.

#include <string>
#include <vector>

// The places to look, in order: `fromExecutable` (the stub's folder relative to the folder of
// the executable, such as "../share/zemqra") resolved against `executablePath`, then
// `buildTreeStub`. Empty parts are left out.
std::vector<std::string> DefaultStubCandidates(const std::string& executablePath,
                                               const std::string& fromExecutable,
                                               const std::string& buildTreeStub);

// The first candidate that is a regular file; false with *error naming every place looked at.
bool FindDefaultStub(const std::vector<std::string>& candidates, std::string* stub,
                     std::string* error);

// The running executable's own path (/proc/self/exe, or the module's file on Windows); empty
// when the system does not say.
std::string OwnExecutablePath();
