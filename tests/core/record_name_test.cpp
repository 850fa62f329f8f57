#include "core/record_name.h"

#include <gtest/gtest.h>

namespace {

TEST(IsSafeRecordName, RefusesWhatLeavesTheFolderOrReachesADevice) {
    const char* const refused[] = {
        "..",          "..\\x",
        "../x",        "a\\..",
        "a/..",        "a\\..\\b",
        "a/../b",      "a\\../b",
        "...",         "....",
        "...\\x",      "a\\...\\b",
        "a/....",      ".. ",
        ". .",         " ..",
        "... \\x",     "\\x",
        "/x",          "\\",
        "/",           "C:x",
        "C:\\x",       "x:",
        "a\\b:c",      "file.txt:stream:$DATA",
        "CON",         "con",
        "cOn.txt",     "CON.",
        "CON. . ",     "CON .txt",
        "con.tar.gz",  "PRN",
        "AUX",         "NUL",
        "nul.",        "COM1",
        "com5.x",      "COM9",
        "LPT1",        "lpt7.doc",
        "LPT9",        "CONIN$",
        "conin$.x",    "CONOUT$",
        "a\\nul",      "nul\\a",
        "a/prn/b",     "COM\xB9",
        "COM\xB2.txt", "LPT\xB3",
    };
    for (const char* name : refused) EXPECT_FALSE(IsSafeRecordName(name)) << name;
}

TEST(IsSafeRecordName, AcceptsNamesThatOnlyLookAlike) {
    const char* const accepted[] = {
        "a",      "a\\b",      "a/b",    "a..b",    "..a",           "a..",
        ".a",     "a\\.\\b",   "...x",   "CONSOLE", "CON_",          "xCON",
        "NULL",   "AUXILIARY", "COM10",  "COM",     "LPT",           "COMA",
        "LPT1x",  "CONIN",     "CONOUT", "con$",    "nul-x.txt",     "docs\\",
        "a\\\\b", "PRN1",      " CON",   "COM\xB4", "dir\\COM1x\\f", ". ",
        " .",     "x.",        "x ",     "x. .",    "a\\ .\\b",
    };
    for (const char* name : accepted) EXPECT_TRUE(IsSafeRecordName(name)) << name;
}

}  // namespace
