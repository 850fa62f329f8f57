#include "path_text/code_page_walk.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/path_text/code_page_932.h"

namespace {

struct CodePageCase {
    const char* label;
    LeadBytePredicate isLeadByte;
};
const CodePageCase SingleByte = {"single-byte", NoLeadBytes};
const CodePageCase ShiftJis = {"932", IsLeadByte932};

TEST(CodePageWalk, SeparatorsAreWholeCharacters) {
    struct Case {
        CodePageCase codePage;
        const char* path;
        const char* afterLastSeparator;
    };
    const Case cases[] = {
        {SingleByte, "C:\\out\\a.txt", "a.txt"},
        {SingleByte, "out/sub/a.txt", "a.txt"},
        {SingleByte, "a.txt", "a.txt"},
        {SingleByte, "C:\\out\\", ""},
        {SingleByte, "C:\\" SO_932 "a.txt", "a.txt"},  // taken byte by byte: split inside
        {ShiftJis, "C:\\" SO_932 "a.txt", SO_932 "a.txt"},
        {ShiftJis, "C:\\d\\" SO_932 NOU_932, SO_932 NOU_932},
        {ShiftJis, "C:\\d\\" SO_932 "\\x", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AfterLastSeparator(c.path, c.codePage.isLeadByte),
                  std::string(c.afterLastSeparator))
            << c.codePage.label << " " << c.path;
    }
}

TEST(CodePageWalk, DropsOnlyALeadByteWhoseTrailWasCut) {
    struct Case {
        CodePageCase codePage;
        const char* text;
        const char* kept;
    };
    const Case cases[] = {
        {ShiftJis, "ab\x83", "ab"}, {ShiftJis, "ab" SO_932, "ab" SO_932}, {ShiftJis, "\x83", ""},
        {ShiftJis, "", ""},         {SingleByte, "ab\x83", "ab\x83"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        DropCutCharacter(&text[0], c.codePage.isLeadByte);
        EXPECT_EQ(std::string(text.c_str()), c.kept) << c.codePage.label << " " << c.text;
    }
}

}  // namespace
