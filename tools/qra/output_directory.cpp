#include "tools/qra/output_directory.h"

#include <filesystem>
#include <system_error>

#include "tools/qra/code_page_file_system.h"
#include "tools/qra/system_reason.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsFolder(const std::string& codePagePath) {
    std::error_code ignored;
    return std::filesystem::is_directory(SystemPath(codePagePath.c_str()), ignored);
}

}  // namespace

bool PrepareOutputDirectory(const std::string& folder, const FileSystem* fileSystem,
                            CreatedItemList* created, std::string* error) {
    for (std::size_t end = 1; end < folder.size(); ++end) {
        if (!IsSeparator(folder[end]) || IsSeparator(folder[end - 1])) continue;
        const std::string level = folder.substr(0, end);
        if (fileSystem->pathExists(level.c_str())) {
            if (IsFolder(level)) continue;
            *error = "'" + SystemPath(level.c_str()) + "' is not a folder";
            return false;
        }
        if (!fileSystem->createDirectory(level.c_str())) {
            *error = "cannot create the folder '" + SystemPath(level.c_str()) +
                     "': " + LastSystemReason();
            return false;
        }
        if (RecordCreatedItem(created, level.c_str(), true) != StatusOk) {
            fileSystem->removeDirectory(level.c_str());
            *error = "out of memory";
            return false;
        }
    }
    return true;
}
