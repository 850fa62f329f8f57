#include "shell/current_item_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/path_text/code_page_932.h"

namespace {

struct Lines {
    std::string item;
    std::string folder;
};

Lines LinesFor(const char* format, const std::string& path,
               LeadBytePredicate isLeadByte = NoLeadBytes) {
    CurrentItemLines lines;
    std::memset(&lines, 'X', sizeof lines);  // nothing may be left over from before
    BuildCurrentItemLines(format, path.c_str(), &lines, isLeadByte);
    return {lines.itemLine, lines.folderLine};
}

TEST(CurrentItemLines, SplitsPathIntoItemAndFolder) {
    struct Case {
        const char* path;
        const char* item;
        const char* folder;
    };
    const Case cases[] = {
        {"C:\\out\\docs\\a.txt", "a.txt", "To 'docs'"},
        {"C:\\a.txt", "a.txt", "To 'C:'"},  // no second backslash: the whole directory part
        {"a.txt", "a.txt", ""},
        {"C:\\out\\sub\\", "", "To 'sub'"},  // a directory record's path
        {"\\a.txt", "a.txt", "To ''"},
        {"", "", ""},
        {"out\\a b\\%s.txt", "%s.txt", "To 'a b'"},  // names are text, never formats
    };
    for (const Case& c : cases) {
        const Lines lines = LinesFor("To '%s'", c.path);
        EXPECT_EQ(lines.item, c.item) << c.path;
        EXPECT_EQ(lines.folder, c.folder) << c.path;
    }
}

TEST(CurrentItemLines, FolderNameIsGivenToTheFormatTwice) {
    EXPECT_EQ(LinesFor("[%s|%s]", "C:\\out\\docs\\a.txt").folder, "[docs|docs]");
}

TEST(CurrentItemLines, OverlongTextIsCutAndTerminated) {
    const std::string longName(1500, 'n');
    // The path is cut to what the working buffer holds before it is split.
    const Lines cutPath = LinesFor("To '%s'", "C:\\" + longName);
    EXPECT_EQ(cutPath.item, std::string(CurrentItemBufferSize - 1 - 3, 'n'));
    EXPECT_EQ(cutPath.folder, "To 'C:'");

    const std::string folder(990, 'f');
    const Lines cutFolder = LinesFor("To '%s'", "C:\\" + folder + "\\a");
    EXPECT_EQ(cutFolder.item, "a");
    EXPECT_EQ(cutFolder.folder, ("To '" + folder + "'").substr(0, CurrentItemBufferSize - 1));
}

TEST(CurrentItemLines, TwoByteCharactersEndingInABackslashByteStayWhole) {
    struct Case {
        const char* path;
        const char* item;
        const char* folder;
    };
    // In code page 932 "ソ" and "能" end with the byte of '\'.
    const Case cases[] = {
        {"C:\\out\\" SO_932 "\\a.txt", "a.txt", "To '" SO_932 "'"},
        {"C:\\docs\\" SO_932 NOU_932 ".txt", SO_932 NOU_932 ".txt", "To 'docs'"},
        {"C:\\" SO_932, SO_932, "To 'C:'"},
    };
    for (const Case& c : cases) {
        const Lines lines = LinesFor("To '%s'", c.path, IsLeadByte932);
        EXPECT_EQ(lines.item, c.item) << c.path;
        EXPECT_EQ(lines.folder, c.folder) << c.path;
    }
}

TEST(CurrentItemLines, CutFolderLineEndsWithAWholeCharacter) {
    // A folder of two-byte characters, and a format long enough that the line is cut at an
    // odd byte: between a lead byte and its trail.
    std::string folder;
    while (folder.size() < 980) folder += SO_932;
    const Lines lines = LinesFor("%s", "C:\\" + folder + "\\a.txt", IsLeadByte932);
    EXPECT_EQ(lines.item, "a.txt");
    EXPECT_EQ(lines.folder, folder);
    const std::string prefix(30, '-');
    const Lines cut = LinesFor((prefix + "%s").c_str(), "C:\\" + folder + "\\a.txt", IsLeadByte932);
    const std::size_t room = CurrentItemBufferSize - 1 - prefix.size();
    ASSERT_EQ(room % 2, 1u);
    EXPECT_EQ(cut.folder, prefix + folder.substr(0, room - 1));
}

}  // namespace
