#include "path_text/output_folder_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/path_text/code_page_932.h"

namespace {

struct Result {
    bool done;
    std::string text;
};

// Each call gets a buffer of exactly `capacity` bytes: a write past it is an overrun the
// sanitizer sees.
Result FolderOf(const std::string& path, std::size_t capacity, LeadBytePredicate isLeadByte) {
    std::vector<char> folder(capacity, 'X');
    const bool done = FolderOfPath(path.c_str(), folder.data(), capacity, isLeadByte);
    return {done, folder.data()};
}

Result EndedWithBackslash(const std::string& folder, std::size_t capacity,
                          LeadBytePredicate isLeadByte) {
    std::vector<char> buffer(capacity);
    std::memcpy(buffer.data(), folder.c_str(), folder.size() + 1);
    const bool done = EndWithBackslash(buffer.data(), capacity, isLeadByte);
    return {done, buffer.data()};
}

TEST(OutputFolderText, FolderOfTheProgramsPath) {
    struct Case {
        const char* path;
        LeadBytePredicate isLeadByte;
        bool done;
        const char* folder;
    };
    const Case cases[] = {
        {"C:\\Downloads\\photos.qra.exe", NoLeadBytes, true, "C:\\Downloads\\"},
        {"C:\\x.exe", NoLeadBytes, true, "C:\\"},
        {"x.exe", NoLeadBytes, false, ""},
        {"", NoLeadBytes, false, ""},
        // "C:\ソ.exe": the program lies in C:\, not in a folder "C:\\x83".
        {"C:\\" SO_932 ".exe", IsLeadByte932, true, "C:\\"},
        {"C:\\" SO_932 ".exe", NoLeadBytes, true, "C:\\\x83\\"},
        {"C:\\" SO_932 "\\a.exe", IsLeadByte932, true, "C:\\" SO_932 "\\"},
    };
    for (const Case& c : cases) {
        const Result got = FolderOf(c.path, 260, c.isLeadByte);
        EXPECT_EQ(got.done, c.done) << c.path;
        EXPECT_EQ(got.text, c.folder) << c.path;
    }
}

TEST(OutputFolderText, FolderThatDoesNotFitIsRefusedNotCut) {
    const std::string folder = "C:\\" + std::string(255, 'f') + "\\";  // 259 bytes
    EXPECT_EQ(FolderOf(folder + "a.exe", 260, NoLeadBytes).text, folder);
    const Result cut = FolderOf(folder + "a.exe", 259, NoLeadBytes);
    EXPECT_FALSE(cut.done);
    EXPECT_EQ(cut.text, "");
}

TEST(OutputFolderText, FolderEndsWithABackslashOfItsOwn) {
    struct Case {
        const char* folder;
        LeadBytePredicate isLeadByte;
        const char* ended;
    };
    const Case cases[] = {
        {"C:\\out", NoLeadBytes, "C:\\out\\"},
        {"C:\\out\\", NoLeadBytes, "C:\\out\\"},
        {"C:\\", NoLeadBytes, "C:\\"},
        {"", NoLeadBytes, ""},
        // "C:\ソ" ends with the byte of '\', as the trail of its last character: without a
        // backslash of its own, "C:\ソreport.txt" would be written beside the folder.
        {"C:\\" SO_932, IsLeadByte932, "C:\\" SO_932 "\\"},
        {"C:\\" SO_932 "\\", IsLeadByte932, "C:\\" SO_932 "\\"},
        {"C:\\" SO_932, NoLeadBytes, "C:\\" SO_932},
    };
    for (const Case& c : cases) {
        const Result got = EndedWithBackslash(c.folder, 260, c.isLeadByte);
        EXPECT_TRUE(got.done) << c.folder;
        EXPECT_EQ(got.text, c.ended) << c.folder;
    }
}

TEST(OutputFolderText, BackslashThatDoesNotFitLeavesTheFolder) {
    EXPECT_EQ(EndedWithBackslash("abc", 5, NoLeadBytes).text, "abc\\");
    const Result full = EndedWithBackslash("abc", 4, NoLeadBytes);
    EXPECT_FALSE(full.done);
    EXPECT_EQ(full.text, "abc");
}

TEST(OutputFolderText, FolderEndingInALoneLeadByteIsRefused) {
    // "C:\ab" and 0x83: a backslash after it would be read as the trail of one character,
    // and the names joined to it would land in C:\.
    const Result lone = EndedWithBackslash("C:\\ab\x83", 260, IsLeadByte932);
    EXPECT_FALSE(lone.done);
    EXPECT_EQ(lone.text, "C:\\ab\x83");
    EXPECT_EQ(EndedWithBackslash("C:\\ab\x83", 260, NoLeadBytes).text, "C:\\ab\x83\\");
}

}  // namespace
