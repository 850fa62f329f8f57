/*
 * Pins down which record names may become paths below the output folder. Tables of names that must
 * be refused stand beside look-alikes that must pass, so a rule made too loose or too strict fails
 * one of them. In these tables IsSafeRecordName refuses a name as soon as one of the three
 * narrower checks objects, and accepts it when both device checks and the root and dot rules have
 * nothing against it. The last test covers DropLeadingSeparators, which edits the name in place.
 */
#include "core/record_name.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The rules run on the name as the file system sees it: UTF-8 text after the code page's
// conversion, so the superscript digits are U+00B9, U+00B2 and U+00B3 whatever the code page.
constexpr char Sup1[] = "\xC2\xB9";
constexpr char Sup2[] = "\xC2\xB2";
constexpr char Sup3[] = "\xC2\xB3";

TEST(LeavesOutputDirectory, RefusesDotsRootsAndColons) {
    // In the dot cases, some component holds nothing but dots and spaces, with at least two dots:
    // ". ." is refused as ".." is. A colon is refused at any position.
    const char* const leaving[] = {
        "..",
        "..\\x",
        "../x",
        "a\\..",
        "a/..",
        "a\\..\\b",
        "a/../b",
        "a\\../b",
        "...",
        "....",
        "...\\x",
        "a\\...\\b",
        "a/....",
        ".. ",
        ". .",
        " ..",
        "... \\x",
        "\\x",
        "/x",
        "\\",
        "/",
        "C:x",
        "C:\\x",
        "x:",
        "a\\b:c",
        "con:",
        "file.txt:stream:$DATA",
        "\xE3\x82\xBD\\..",
    };
    for (const char* name : leaving) {
        EXPECT_TRUE(LeavesOutputDirectory(name)) << name;
        EXPECT_FALSE(IsSafeRecordName(name)) << name;
    }
}

TEST(LeavesOutputDirectory, AcceptsNamesThatOnlyLookAlike) {
    // One dot in a component is harmless even with spaces around it, and a letter makes any number
    // of dots an ordinary name. Separators count as a root only at the start, so a trailing or
    // doubled one passes.
    const char* const staying[] = {
        "a",
        "a\\b",
        "a/b",
        "a..b",
        "..a",
        "a..",
        ".a",
        "a\\.\\b",
        "...x",
        ". ",
        " .",
        "x.",
        "x ",
        "x. .",
        "a\\ .\\b",
        "docs\\",
        "a\\\\b",
        // ソ.. and 表\.. as UTF-8: the dots follow a character, not a separator
        "\xE3\x82\xBD..",
        "\xE8\xA1\xA8.\\x",
    };
    for (const char* name : staying) EXPECT_FALSE(LeavesOutputDirectory(name)) << name;
}

TEST(DeviceNames, AreFoundInTheLastComponentOrInAFolder) {
    // What counts is the part before the first dot, without its trailing spaces: "CON .txt" gives
    // "CON". Case is ignored.
    const std::string lastComponent[] = {
        "CON",
        "con",
        "cOn.txt",
        "CON.",
        "CON. . ",
        "CON .txt",
        "con.tar.gz",
        "PRN",
        "AUX",
        "aux.c",
        "con.h",
        "NUL",
        "nul.",
        "nul.txt",
        "COM1",
        "COM1.log",
        "com5.x",
        "COM9",
        "LPT1",
        "lpt7.doc",
        "LPT9",
        "CONIN$",
        "conin$.x",
        "CONOUT$",
        "a\\nul",
        "src/aux.c",
        "CLOCK$",
        "clock$.txt",
        "COM0",
        "lpt0.x",
        std::string("COM") + Sup1,
        std::string("com") + Sup2 + ".txt",
        std::string("LPT") + Sup3,
        "d\\" + std::string("lpt") + Sup1,
    };
    for (const std::string& name : lastComponent) {
        EXPECT_TRUE(LastComponentNamesDevice(name.c_str())) << name;
        // The two device checks split the path between them: "a\nul" is found only by the first,
        // "nul\a" only by the second.
        EXPECT_FALSE(FolderNamesDevice(name.c_str())) << name;
        EXPECT_FALSE(LeavesOutputDirectory(name.c_str())) << name;
        EXPECT_FALSE(IsSafeRecordName(name.c_str())) << name;
    }
    const char* const inAFolder[] = {"nul\\a", "a/prn/b", "CON.d\\x", "clock$\\f", "com0/x.c"};
    for (const char* name : inAFolder) {
        EXPECT_TRUE(FolderNamesDevice(name)) << name;
        EXPECT_FALSE(LastComponentNamesDevice(name)) << name;
        EXPECT_FALSE(IsSafeRecordName(name)) << name;
    }
}

TEST(DeviceNames, AcceptsNamesThatOnlyLookAlike) {
    // A leading space is part of the name, unlike a trailing one, and a second digit ends the
    // match. The literal before "CON.txt" is split because the C would otherwise be read as
    // another hex digit of the escape.
    const std::string names[] = {
        "CONSOLE",
        "CON_",
        "xCON",
        "NULL",
        "AUXILIARY",
        "COM10",
        "COM",
        "LPT",
        "COMA",
        "LPT1x",
        "CONIN",
        "CONOUT",
        "con$",
        "nul-x.txt",
        "PRN1",
        " CON",
        "dir\\COM1x\\f",
        "CLOCK",
        "CLOCK$$",
        "COM00",
        // the acute accent U+00B4 is no digit; bare 0xB9 is not UTF-8 for the superscript one
        "COM\xC2\xB4",
        "COM\xB9",
        // ソCON.txt: in code page 932 the byte before "CON" is a trail byte 0x5C
        "\xE3\x82\xBD"
        "CON.txt",
        std::string("COM") + Sup1 + Sup2,
    };
    for (const std::string& name : names) {
        EXPECT_FALSE(LastComponentNamesDevice(name.c_str())) << name;
        EXPECT_FALSE(FolderNamesDevice(name.c_str())) << name;
        EXPECT_TRUE(IsSafeRecordName(name.c_str())) << name;
    }
}

TEST(DropLeadingSeparators, DropsThemAndKeepsANameOfSeparatorsAlone) {
    const struct {
        const char* stored;
        const char* kept;
        bool dropped;
    } cases[] = {
        {"\\lead.txt", "lead.txt", true},
        {"/lead.txt", "lead.txt", true},
        {"\\/\\a\\b", "a\\b", true},
        {"\\\\server\\x", "server\\x", true},
        {"a\\b", "a\\b", false},
        {"a/", "a/", false},
        {"\\", "\\", false},
        {"/\\/", "/\\/", false},
        {"", "", false},
        {"\\\x83\\", "\x83\\", true},
    };
    for (const auto& c : cases) {
        // A writable copy, as the call changes its argument. The longest entry takes 11 bytes with
        // its terminator; one of 16 characters or more would overrun the array.
        char name[16] = {};
        std::strcpy(name, c.stored);
        EXPECT_EQ(DropLeadingSeparators(name), c.dropped) << c.stored;
        EXPECT_STREQ(name, c.kept) << c.stored;
    }
}

}  // namespace
