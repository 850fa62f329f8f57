#include "tools/qra/input_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "core/record_name.h"
#include "tools/qra/text_encoding.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The shortest output folder the Windows program can be given, "C:\", leaves this many
// characters of a 260-character path (terminator included) for a name.
constexpr std::size_t LongestArchiveName = 259 - 3;

struct Walk {
    unsigned codePage;
    std::vector<ArchiveEntry>* entries;
    std::vector<std::string>* problems;
    std::vector<std::string>* warnings;
    std::vector<fs::path> ancestors;  // the folders being walked, links resolved: a loop's test
};

// What Windows would refuse in one component of a name; empty when nothing.
std::string ComponentRefusal(const std::string& component) {
    for (const char c : component) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32) return "Windows refuses control characters in a name";
        if (std::strchr("<>\"|?*", c) != nullptr) {
            return std::string("Windows refuses the character '") + c + "' in a name";
        }
        if (c == '\\') return "a backslash in a name would split it on Windows";
    }
    const char last = component.empty() ? '\0' : component.back();
    if ((last == '.' || last == ' ') && component != "." && component != "..") {
        return "Windows drops a trailing dot or space from a name (it would become another name)";
    }
    return "";
}

// The form two names share when Windows takes them for one: letters of the Latin, Greek and
// Cyrillic alphabets in one case (the folding of NTFS and FAT for the letters code pages hold).
std::u16string CaseFolded(const std::string& utf8) {
    std::u16string units;
    if (!Utf8ToUtf16(utf8, &units)) return std::u16string(utf8.begin(), utf8.end());
    for (char16_t& unit : units) {
        if ((unit >= u'a' && unit <= u'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7) ||
            (unit >= 0x3B1 && unit <= 0x3C9 && unit != 0x3C2) || (unit >= 0x430 && unit <= 0x44F)) {
            unit = static_cast<char16_t>(unit - 0x20);
        } else if (unit >= 0x450 && unit <= 0x45F) {
            unit = static_cast<char16_t>(unit - 0x50);
        } else if (unit == 0xFF) {
            unit = 0x178;
        } else if (unit >= 0x100 && unit <= 0x17F && unit != 0x131 && unit != 0x138 &&
                   unit != 0x149 && unit != 0x17F) {
            // Latin Extended-A pairs its letters upper, lower (with shifts at 0x139 and 0x179).
            const bool oddPairs = (unit >= 0x139 && unit <= 0x148) || (unit >= 0x179);
            if ((unit % 2 == 1) != oddPairs) unit = static_cast<char16_t>(unit - 1);
        }
    }
    return units;
}

// Why the entry's whole name cannot be stored, or empty; fills *stored with its code-page form.
std::string NameRefusal(const Walk& walk, const std::string& nameUtf8, bool isDirectory,
                        std::string* stored) {
    if (!Utf8ToCodePage(nameUtf8, walk.codePage, stored)) {
        return "the name has characters that code page " + std::to_string(walk.codePage) +
               " cannot hold";
    }
    std::replace(stored->begin(), stored->end(), '/', '\\');
    if (stored->size() > LongestArchiveName) return "the name is too long for a Windows path";
    // The checks of the extractor, on the text Windows will see.
    if (LeavesOutputDirectory(nameUtf8.c_str())) {
        return "Windows would refuse this name (a '..' or '...', or ':')";
    }
    if (FolderNamesDevice(nameUtf8.c_str()) ||
        (isDirectory && LastComponentNamesDevice(nameUtf8.c_str()))) {
        return "Windows cannot hold a folder named after a device such as CON, AUX or NUL";
    }
    return "";
}

// Records why an entry (and all below it) is left out.
void Refuse(Walk& walk, const std::string& shown, const std::string& reason) {
    walk.problems->push_back("'" + shown + "': " + reason);
}

// 0 when the file opens for reading, else the system's reason.
int OpenFailure(const fs::path& path) {
#ifdef _WIN32
    const int file = _open(path.string().c_str(), _O_RDONLY | _O_BINARY);
    if (file < 0) return errno;
    _close(file);
#else
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return errno;
    close(file);
#endif
    return 0;
}

std::string KindOf(const fs::file_status& status) {
    switch (status.type()) {
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::block:
        case fs::file_type::character:
            return "a device";
        default:
            return "neither a file nor a folder";
    }
}

void AddTree(Walk& walk, const fs::path& path, const fs::path& resolved,
             const std::string& nameUtf8);

void AddChildren(Walk& walk, const fs::path& path, const fs::path& resolved,
                 const std::string& nameUtf8) {
    std::error_code failure;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(path, failure), end; !failure && it != end;
         it.increment(failure)) {
        children.push_back(it->path());
    }
    if (failure) {
        Refuse(walk, path.string(), "cannot list the folder: " + failure.message());
        return;
    }
    std::sort(children.begin(), children.end());
    std::map<std::u16string, std::string> folded;  // names Windows takes for one
    for (const fs::path& child : children) {
        const std::string name = child.filename().string();
        const std::string childName = nameUtf8 + "/" + name;
        const auto [at, added] = folded.emplace(CaseFolded(name), childName);
        if (!added) {
            Refuse(walk, childName,
                   "differs from '" + at->second +
                       "' only in case: Windows holds one of the two in a folder");
            continue;
        }
        AddTree(walk, child, resolved / name, childName);
    }
}

void AddTree(Walk& walk, const fs::path& path, const fs::path& resolvedIn,
             const std::string& nameUtf8) {
    const std::string shown = path.string();
    std::error_code failure;
    const fs::file_status link = fs::symlink_status(path, failure);
    if (failure) {
        Refuse(walk, shown, "cannot read it: " + failure.message());
        return;
    }
    fs::path resolved = resolvedIn;
    const bool isLink = fs::is_symlink(link);
    const fs::file_status status = isLink ? fs::status(path, failure) : link;
    if (isLink && (failure || !fs::exists(status))) {
        std::error_code ignored;
        Refuse(walk, shown,
               "a link to '" + fs::read_symlink(path, ignored).string() +
                   "', which is not there: only what a link points to can be stored");
        return;
    }
    if (failure) {
        Refuse(walk, shown, "cannot read it: " + failure.message());
        return;
    }
    if (isLink) resolved = fs::canonical(path, failure);
    const std::string component = nameUtf8.substr(nameUtf8.rfind('/') + 1);
    const bool isDirectory = fs::is_directory(status);
    std::string reason = ComponentRefusal(component), stored;
    if (reason.empty()) reason = NameRefusal(walk, nameUtf8, isDirectory, &stored);
    if (!reason.empty()) {
        Refuse(walk, nameUtf8, reason);
        return;
    }
    if (!isDirectory && !fs::is_regular_file(status)) {
        Refuse(walk, shown, "it is " + KindOf(status) + ": only files and folders can be stored");
        return;
    }
    const int openFailure = isDirectory ? 0 : OpenFailure(path);
    if (openFailure != 0) {
        Refuse(walk, shown, std::string("cannot read it: ") + std::strerror(openFailure));
        return;
    }
    if (isDirectory &&
        std::find(walk.ancestors.begin(), walk.ancestors.end(), resolved) != walk.ancestors.end()) {
        Refuse(walk, shown, "a link to a folder that holds it (a loop): it would go on for ever");
        return;
    }
    if (!isDirectory && LastComponentNamesDevice(nameUtf8.c_str())) {
        walk.warnings->push_back("'" + nameUtf8 +
                                 "' names a device on Windows (such as CON, AUX or NUL): the "
                                 "program there asks for another name for it");
    }
    ArchiveEntry entry;
    entry.archiveName = stored;
    entry.isDirectory = isDirectory;
    if (!isDirectory) entry.sourcePath = shown;
    walk.entries->push_back(std::move(entry));
    if (!isDirectory) return;
    walk.ancestors.push_back(resolved);
    AddChildren(walk, path, resolved, nameUtf8);
    walk.ancestors.pop_back();
}

}  // namespace

bool CollectEntries(const std::vector<std::string>& paths, unsigned codePage,
                    std::vector<ArchiveEntry>* entries, std::vector<std::string>* problems,
                    std::vector<std::string>* warnings) {
    Walk walk{codePage, entries, problems, warnings, {}};
    std::map<std::u16string, std::string> folded;  // the top-level names share one folder
    for (const std::string& given : paths) {
        std::error_code failure;
        fs::path path = fs::absolute(fs::path(given), failure).lexically_normal();
        if (!failure && !path.has_filename()) path = path.parent_path();  // "dir/"
        const std::string name = path.filename().string();
        if (failure || name.empty() || name == "." || name == "..") {
            problems->push_back("cannot take '" + given + "': it has no name of its own");
            continue;
        }
        const auto [at, added] = folded.emplace(CaseFolded(name), given);
        if (!added) {
            problems->push_back("'" + given + "' and '" + at->second +
                                "' would both be stored as '" + name +
                                "' (or names differing only in case)");
            continue;
        }
        std::error_code ignored;
        fs::path resolved = fs::weakly_canonical(path, ignored);
        AddTree(walk, given.empty() ? path : fs::path(given), resolved, name);
    }
    return problems->empty();
}
