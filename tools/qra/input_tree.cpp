#include "tools/qra/input_tree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/record_name.h"
#include "tools/qra/text_encoding.h"

namespace fs = std::filesystem;

namespace {

// The shortest output folder the Windows program can be given, "C:\", leaves this many
// characters of a 260-character path (terminator included) for a name.
constexpr std::size_t LongestArchiveName = 259 - 3;

struct Walk {
    unsigned codePage;
    std::vector<ArchiveEntry>* entries;
    std::string* error;
    std::vector<std::string>* warnings;
};

bool AddEntry(Walk& walk, const std::string& nameUtf8, const fs::path& source, bool isDirectory) {
    std::string stored;
    if (!Utf8ToCodePage(nameUtf8, walk.codePage, &stored)) {
        *walk.error = "'" + nameUtf8 + "': the name has characters that code page " +
                      std::to_string(walk.codePage) + " cannot hold";
        return false;
    }
    if (nameUtf8.find('\\') != std::string::npos) {
        *walk.error = "'" + nameUtf8 + "': a backslash in a name would split it on Windows";
        return false;
    }
    std::replace(stored.begin(), stored.end(), '/', '\\');
    if (stored.size() > LongestArchiveName) {
        *walk.error = "'" + nameUtf8 + "': the name is too long for a Windows path";
        return false;
    }
    // The checks of the extractor, on the text Windows will see.
    if (LeavesOutputDirectory(nameUtf8.c_str())) {
        *walk.error =
            "'" + nameUtf8 + "': Windows would refuse this name (a '..' or '...', " + "or ':')";
        return false;
    }
    if (FolderNamesDevice(nameUtf8.c_str()) ||
        (isDirectory && LastComponentNamesDevice(nameUtf8.c_str()))) {
        *walk.error = "'" + nameUtf8 + "': Windows cannot hold a folder named after a device " +
                      "such as CON, AUX or NUL";
        return false;
    }
    if (LastComponentNamesDevice(nameUtf8.c_str())) {
        walk.warnings->push_back("'" + nameUtf8 +
                                 "' names a device on Windows (such as CON, AUX or NUL): the "
                                 "program there asks for another name for it");
    }
    ArchiveEntry entry;
    entry.archiveName = stored;
    entry.isDirectory = isDirectory;
    if (!isDirectory) entry.sourcePath = source.string();
    walk.entries->push_back(std::move(entry));
    return true;
}

bool AddTree(Walk& walk, const fs::path& path, const std::string& nameUtf8) {
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    if (failure) {
        *walk.error = "cannot read '" + path.string() + "': " + failure.message();
        return false;
    }
    if (fs::is_regular_file(status)) return AddEntry(walk, nameUtf8, path, false);
    if (!fs::is_directory(status)) {
        *walk.error = "'" + path.string() + "' is neither a file nor a directory";
        return false;
    }
    if (!AddEntry(walk, nameUtf8, path, true)) return false;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(path, failure), end; !failure && it != end;
         it.increment(failure)) {
        // A linked directory could lead anywhere, even into a loop: it is not followed.
        std::error_code ignored;
        if (it->is_symlink(ignored) && it->is_directory(ignored)) continue;
        children.push_back(it->path());
    }
    if (failure) {
        *walk.error = "cannot list '" + path.string() + "': " + failure.message();
        return false;
    }
    std::sort(children.begin(), children.end());
    for (const fs::path& child : children) {
        if (!AddTree(walk, child, nameUtf8 + "/" + child.filename().string())) return false;
    }
    return true;
}

}  // namespace

bool CollectEntries(const std::vector<std::string>& paths, unsigned codePage,
                    std::vector<ArchiveEntry>* entries, std::string* error,
                    std::vector<std::string>* warnings) {
    Walk walk{codePage, entries, error, warnings};
    for (const std::string& given : paths) {
        std::error_code failure;
        fs::path path = fs::absolute(fs::path(given), failure).lexically_normal();
        if (!failure && !path.has_filename()) path = path.parent_path();  // "dir/"
        const std::string name = path.filename().string();
        if (failure || name.empty() || name == "." || name == "..") {
            *error = "cannot take '" + given + "': it has no name of its own";
            return false;
        }
        if (!AddTree(walk, path, name)) return false;
    }
    return true;
}
