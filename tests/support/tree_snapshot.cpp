#include "tests/support/tree_snapshot.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "crypto/sha1.h"
#include "tests/support/hex.h"

namespace fs = std::filesystem;

namespace {

TreeEntry EntryOfFile(const fs::path& path) {
    TreeEntry entry;
    Sha1Context sha;
    Sha1Init(&sha);
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file != nullptr) {
        uint8_t chunk[65536];
        std::size_t count;
        while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            Sha1Update(&sha, chunk, static_cast<uint32_t>(count));
            entry.size += count;
        }
        std::fclose(file);
    } else {
        entry.digest = "unreadable:";
    }
    entry.digest += ToHex(Sha1Final(&sha), 20);
    return entry;
}

std::string Describe(const TreeEntry& entry) {
    if (entry.isDirectory) return "directory";
    return std::to_string(entry.size) + " bytes " + entry.digest.substr(0, 12);
}

}  // namespace

TreeEntry FileEntry(const std::vector<uint8_t>& bytes) {
    Sha1Context sha;
    Sha1Init(&sha);
    if (!bytes.empty()) Sha1Update(&sha, bytes.data(), static_cast<uint32_t>(bytes.size()));
    TreeEntry entry;
    entry.size = bytes.size();
    entry.digest = ToHex(Sha1Final(&sha), 20);
    return entry;
}

TreeEntry DirectoryEntry() {
    TreeEntry entry;
    entry.isDirectory = true;
    return entry;
}

TreeSnapshot SnapshotTree(const std::string& folder) {
    TreeSnapshot snapshot;
    std::error_code error;
    const fs::path root(folder);
    fs::recursive_directory_iterator it(root, error), end;
    for (; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::string relative = path.lexically_relative(root).generic_string();
        const fs::file_status status = it->symlink_status(error);
        if (error) break;
        if (fs::is_directory(status)) {
            snapshot[relative + "/"] = DirectoryEntry();
        } else if (fs::is_symlink(status)) {
            TreeEntry entry;
            entry.digest = "link:" + fs::read_symlink(path, error).generic_string();
            snapshot[relative] = entry;
        } else {
            snapshot[relative] = EntryOfFile(path);
        }
    }
    if (error) snapshot["<cannot read the folder: " + error.message() + ">"] = TreeEntry{};
    return snapshot;
}

std::string DescribeDifference(const TreeSnapshot& before, const TreeSnapshot& after) {
    std::string difference;
    for (const auto& [path, entry] : before) {
        const auto found = after.find(path);
        if (found == after.end()) {
            difference += "- " + path + "\n";
        } else if (found->second != entry) {
            difference +=
                "~ " + path + " (" + Describe(entry) + " -> " + Describe(found->second) + ")\n";
        }
    }
    for (const auto& [path, entry] : after) {
        if (before.count(path) == 0) difference += "+ " + path + " (" + Describe(entry) + ")\n";
    }
    return difference;
}
