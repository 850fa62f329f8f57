#include "fuzz/payload_model.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/payload_record.h"

namespace {

struct Record {
    std::string name;
    bool isDirectory;
    std::vector<uint8_t> content;
};

constexpr std::size_t LongestLevel = 255;  // NAME_MAX of the POSIX disks the targets run on

// The levels of a name, empty and "." ones dropped. False when the name cannot name a new item
// on a POSIX disk: it ends with a separator or ".", or a level is too long.
bool SplitLevels(const std::string& name, std::vector<std::string>* levels) {
    std::string level;
    for (char c : name + '\\') {
        if (c != '\\' && c != '/') {
            level += c;
            continue;
        }
        if (level.size() > LongestLevel) return false;
        if (!level.empty() && level != ".") levels->push_back(level);
        level.clear();
    }
    const std::size_t lastStart = name.find_last_of("\\/") + 1;  // 0 when there is none
    const std::string last = name.substr(lastStart);
    return !levels->empty() && !last.empty() && last != ".";
}

std::string Join(const std::vector<std::string>& levels, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) path += (i == 0 ? "" : "/") + levels[i];
    return path;
}

}  // namespace

PayloadModel ModelPayload(const uint8_t* payload, std::size_t size, uint64_t diskRoom,
                          bool replaces) {
    PayloadModel model;
    uint64_t written = 0;                       // content bytes the disk has taken so far
    std::map<std::string, unsigned> fileNames;  // file records so far, by name as stored
    std::size_t at = 0;
    while (at < size) {
        if (size - at < SizeFieldBytes) {
            model.complete = false;
            break;
        }
        uint64_t recordSize = 0;
        for (unsigned i = SizeFieldBytes; i-- > 0;) recordSize = recordSize << 8 | payload[at + i];
        at += SizeFieldBytes;
        std::size_t nameEnd = at;
        while (nameEnd < size && payload[nameEnd] != 0) ++nameEnd;
        if (nameEnd == size) {
            model.complete = false;
            break;
        }
        std::string name(reinterpret_cast<const char*>(payload + at), nameEnd - at);
        at = nameEnd + 1;
        // Leading separators are dropped, as tar drops them, unless nothing else is left.
        const std::size_t lead = name.find_first_not_of("\\/");
        if (lead != std::string::npos) name.erase(0, lead);
        const bool isDirectory = recordSize == DirectoryMarker;
        // A file the payload cuts short still gets what there is of it.
        const bool cut = !isDirectory && recordSize > size - at;
        std::vector<uint8_t> content;
        if (!isDirectory) {
            const std::size_t length = cut ? size - at : static_cast<std::size_t>(recordSize);
            content.assign(payload + at, payload + at + length);
            at += length;
        }

        std::vector<std::string> levels;
        const bool plain = SplitLevels(name, &levels);
        if (isDirectory) {
            // A trailing separator is fine for a directory. One whose parent is missing, or
            // where a file is, cannot be made: the run fails rather than leave it out.
            std::string trimmed = name;
            while (!trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/')) {
                trimmed.pop_back();
            }
            levels.clear();
            if (!SplitLevels(trimmed, &levels)) continue;
            const std::string parent = Join(levels, levels.size() - 1);
            const bool parentThere = levels.size() == 1 || model.tree.count(parent + "/") != 0;
            const std::string path = Join(levels, levels.size());
            if (!parentThere || model.tree.count(path) != 0) {
                model.writable = false;
                continue;
            }
            model.tree[path + "/"] = DirectoryEntry();
            continue;
        }
        const unsigned sameNameBefore = fileNames[name]++;
        bool fileWritable = plain;
        std::string path;
        if (plain) {
            const std::string parent = Join(levels, levels.size() - 1);
            path = Join(levels, levels.size());
            fileWritable = (levels.size() == 1 || model.tree.count(parent + "/") != 0) &&
                           model.tree.count(path + "/") == 0 &&
                           (replaces || model.tree.count(path) == 0);
        }
        if (!fileWritable) {
            model.writable = false;
        } else {
            if (model.writable && !model.writeRefused && content.size() > diskRoom - written) {
                model.writeRefused = true;
                model.refusedName = name;
                model.sameNameBefore = sameNameBefore;
            }
            written += std::min<uint64_t>(content.size(), diskRoom - written);
            if (!cut) model.tree[path] = FileEntry(content);
        }
        if (cut) {
            model.complete = false;
            break;
        }
    }
    return model;
}
