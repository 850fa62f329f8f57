#include "shell/current_item_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Lines {
    std::string item;
    std::string folder;
};

Lines LinesFor(const char* format, const std::string& path) {
    CurrentItemLines lines;
    std::memset(&lines, 'X', sizeof lines);  // nothing may be left over from before
    BuildCurrentItemLines(format, path.c_str(), &lines);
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

}  // namespace
