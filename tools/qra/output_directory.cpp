#include "tools/qra/output_directory.h"

#include "tools/qra/code_page_file_system.h"
#include "tools/qra/system_reason.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Where the levels that may need making begin: after a share's "\\server\share" (neither can
// be made), else at the start; a drive's "C:" is a folder to the file system's own calls.
std::size_t FirstLevelEnd(const std::string& folder) {
    if (folder.size() < 2 || !IsSeparator(folder[0]) || !IsSeparator(folder[1])) return 1;
    std::size_t separators = 0;
    for (std::size_t at = 2; at < folder.size(); ++at) {
        if (IsSeparator(folder[at]) && ++separators == 2) return at + 1;
    }
    return folder.size();
}

}  // namespace

bool PrepareOutputDirectory(const std::string& folder, unsigned codePage,
                            const FileSystem* fileSystem, CreatedItemList* created,
                            std::string* error) {
    for (std::size_t end = FirstLevelEnd(folder); end < folder.size(); ++end) {
        if (!IsSeparator(folder[end]) || IsSeparator(folder[end - 1])) continue;
        const std::string level = folder.substr(0, end);
        if (fileSystem->pathExists(fileSystem, level.c_str())) {
            if (fileSystem->directoryExists(fileSystem, level.c_str())) continue;
            *error = "'" + SystemPath(codePage, level.c_str()) + "' is not a folder";
            return false;
        }
        if (!fileSystem->createDirectory(fileSystem, level.c_str())) {
            *error = "cannot create the folder '" + SystemPath(codePage, level.c_str()) +
                     "': " + LastSystemReason();
            return false;
        }
        if (RecordCreatedItem(created, level.c_str(), true) != StatusOk) {
            fileSystem->removeDirectory(fileSystem, level.c_str());
            *error = "out of memory";
            return false;
        }
    }
    return true;
}
