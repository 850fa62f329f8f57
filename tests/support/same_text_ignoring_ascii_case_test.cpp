#include "tests/support/same_text_ignoring_ascii_case.h"

#include <gtest/gtest.h>

#include "tests/path_text/code_page_932.h"

namespace {

TEST(SameTextIgnoringAsciiCase, ComparesAsciiLettersOfSingleByteCharactersWithoutCase) {
    struct Case {
        const char* codePage;
        LeadBytePredicate isLeadByte;
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"single-byte", NoLeadBytes, "TXT", "txt", true},
        {"single-byte", NoLeadBytes, "txt", "txt2", false},
        {"single-byte", NoLeadBytes, "", "", true},
        {"single-byte", NoLeadBytes, "t", "", false},
        {"single-byte", NoLeadBytes,
         "\x83"
         "A",
         "\x83"
         "a",
         true},
        {"932", IsLeadByte932,
         "\x83"
         "A",
         "\x83"
         "a",
         false},  // two characters whose trail bytes differ
        {"932", IsLeadByte932, "A" SO_932, "a" SO_932, true},
        {"932", IsLeadByte932, SO_932, "\x83", false},
        {"932", IsLeadByte932, "\x83", SO_932, false},  // a cut lead byte against a whole character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameTextIgnoringAsciiCase(c.a, c.b, c.isLeadByte), c.same)
            << c.codePage << " " << c.a << " / " << c.b;
    }
}

}  // namespace
