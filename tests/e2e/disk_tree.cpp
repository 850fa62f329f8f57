#include "tests/e2e/disk_tree.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace {

void ListInto(const std::string& folder, const std::string& prefix,
              std::vector<std::string>* entries) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            entries->push_back(prefix + name + "/");
            ListInto(folder + name + "\\", prefix + name + "/", entries);
        } else {
            entries->push_back(prefix + name);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

std::string SystemFolder() {
    char path[MAX_PATH] = {};
    GetSystemDirectoryA(path, MAX_PATH);
    return WithBackslash(path);
}

void CopyInto(const std::string& source, const std::string& folder) {
    const std::string name = source.substr(source.find_last_of('\\') + 1);
    CopyFileA(source.c_str(), (folder + name).c_str(), FALSE);
}

}  // namespace

std::string WithBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

// wine_get_dos_file_name is Wine's own; absent on Windows.
std::string WinePathOf(const char* unixPath) {
    using DosNameFunction = WCHAR*(CDECL*)(const char*);
    const auto dosName = reinterpret_cast<DosNameFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (dosName == nullptr) return unixPath;
    WCHAR* wide = dosName(unixPath);
    if (wide == nullptr) return {};
    char path[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, path, MAX_PATH, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, wide);
    return path;
}

void RemoveTree(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
        return;
    }
    std::vector<std::string> entries;
    ListInto(WithBackslash(path), "", &entries);
    // Deepest first: a folder's entries are listed after it.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        std::string inside = WithBackslash(path) + *it;
        std::replace(inside.begin(), inside.end(), '/', '\\');
        if (inside.back() == '\\') {
            inside.pop_back();
            RemoveDirectoryA(inside.c_str());
        } else {
            SetFileAttributesA(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(inside.c_str());
        }
    }
    RemoveDirectoryA(path.c_str());
}

std::vector<uint8_t> NoiseBytes(uint32_t seed, std::size_t count) {
    std::vector<uint8_t> bytes(count);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << "cannot write " << path;
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    EXPECT_EQ(std::fclose(file), 0) << path;
}

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFolders(const std::string& path) {
    for (std::size_t at = path.find('\\', 3); at != std::string::npos;
         at = path.find('\\', at + 1)) {
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
    CreateDirectoryA(path.c_str(), nullptr);
}

std::vector<std::string> ListTree(const std::string& folder, const std::vector<std::string>& skip) {
    std::vector<std::string> entries;
    ListInto(WithBackslash(folder), "", &entries);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::string& entry) {
                                     const std::string top = entry.substr(0, entry.find('/'));
                                     return std::find(skip.begin(), skip.end(), top) != skip.end();
                                 }),
                  entries.end());
    std::sort(entries.begin(), entries.end());
    return entries;
}

testing::AssertionResult SameTree(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> expectedEntries = ListTree(expected);
    const std::vector<std::string> actualEntries = ListTree(actual);
    if (expectedEntries != actualEntries) {
        std::string message = actual + " lists";
        for (const std::string& entry : actualEntries) message += " " + entry;
        message += "\ninstead of";
        for (const std::string& entry : expectedEntries) message += " " + entry;
        return testing::AssertionFailure() << message;
    }
    for (const std::string& entry : expectedEntries) {
        if (entry.back() == '/') continue;
        std::string relative = entry;
        std::replace(relative.begin(), relative.end(), '/', '\\');
        if (ReadFileBytes(WithBackslash(expected) + relative) !=
            ReadFileBytes(WithBackslash(actual) + relative)) {
            return testing::AssertionFailure() << entry << " differs in " << actual;
        }
    }
    return testing::AssertionSuccess() << expectedEntries.size() << " entries alike";
}

std::string MakeSampleTree(const std::string& root, const std::string& program,
                           const std::string& name) {
    const std::string tree = WithBackslash(root) + name + "\\";
    MakeFolders(tree + "system");
    for (const char* library : {"version.dll", "lz32.dll", "winver.exe", "notepad.exe"}) {
        CopyInto(SystemFolder() + library, tree + "system\\");
    }
    MakeFolders(tree + "program");
    CopyInto(program, tree + "program\\");
    // The licence texts of the machine the tests run on, as Wine shows its file system.
    MakeFolders(tree + "licenses");
    for (const char* licence : {"GPL-3", "Apache-2.0", "BSD"}) {
        const std::string source =
            WinePathOf((std::string("/usr/share/common-licenses/") + licence).c_str());
        if (Exists(source)) CopyInto(source, tree + "licenses\\");
    }
    WriteText(tree + "licenses\\NOTE.txt",
              "Licence texts of the test machine, when it has them.\r\n");
    WriteText(tree + "read me.txt", "A sample tree for the end-to-end runs.\r\nSecond line.\r\n");
    WriteBytes(tree + "empty.txt", {});
    MakeFolders(tree + "empty folder");
    MakeFolders(tree + "deep\\a\\b\\c\\d");
    WriteBytes(tree + "deep\\a\\b\\c\\d\\leaf.bin", NoiseBytes(7, 70000));
    WriteBytes(tree + "noise.bin", NoiseBytes(1, 300000));
    // Over two of the writer's 1 MiB pieces: the program reads a stream of several.
    WriteBytes(tree + "deep\\pieces.bin", NoiseBytes(3, 2600000));
    return tree.substr(0, tree.size() - 1);
}
