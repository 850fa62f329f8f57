#pragma once

// Where `qra create` finds the Windows program it puts in front of an archive when no --stub
// is given: in the installed layout beside its own executable, then, for a development build,
// in the build tree it was built in. Both are found from the executable's own folder: no path
// of the machine it was built on is compiled in.

#include <string>
#include <vector>

// The file a build writes beside qra (never installed): one line, the folder of the build
// tree's stub relative to the folder of the executable.
constexpr char BuildTreeStubFolderFile[] = "build-tree-stub-folder";

// The places to look, in order: `fromExecutable` (the stub's folder relative to the folder of
// the executable, such as "../share/zemqra") resolved against `executablePath`, then
// `buildTreeFromExecutable` (relative as well), when not empty. Nothing without the
// executable's path.
std::vector<std::string> DefaultStubCandidates(const std::string& executablePath,
                                               const std::string& fromExecutable,
                                               const std::string& buildTreeFromExecutable);

// The build tree's stub folder as the file beside the executable names it; empty when there is
// no such file (an installed or copied qra).
std::string BuildTreeStubFolder(const std::string& executablePath);

// The first candidate that is there, when it is ZEMqra's Windows program (CheckStubProgram);
// false with *error naming the candidate and its fault, or every place looked at.
bool FindDefaultStub(const std::vector<std::string>& candidates, std::string* stub,
                     std::string* error);

// The running executable's own path (/proc/self/exe, or the module's file on Windows); empty
// when the system does not say.
std::string OwnExecutablePath();
