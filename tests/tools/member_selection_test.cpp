/*
 * Checks how member arguments select archive items: first the glob matching by itself, against a
 * table, then selections built from several members. A selection keeps state between calls, since
 * ChooseMember records which members have matched and UnmatchedMembers reports the rest, so it is
 * asked last.
 */
#include "tools/qra/member_selection.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fnmatch.h>
#endif

namespace {

struct GlobCase {
    const char* pattern;
    const char* name;
    bool matches;
};

// Patterns are C++ literals: "\\*" is a backslash and a star, which matches only a literal star.
const GlobCase GlobCases[] = {
    {"docs/*.txt", "docs/a.txt", true},
    {"docs/*.txt", "docs/sub/a.txt", false},  // '*' stays within a level
    {"*.txt", "docs/a.txt", false},
    {"*/*.txt", "docs/a.txt", true},
    {"d?cs", "docs", true},
    {"d?cs", "d/cs", false},
    {"*", "", true},
    {"a*b*c", "aXXbYYc", true},
    {"a*b*c", "aXXbYY", false},
    {"a*", "a/b", false},
    {"[ab]x", "bx", true},
    {"[!ab]x", "bx", false},
    {"[^ab]x", "cx", true},
    {"[a-c]", "b", true},
    {"[a-c]", "d", false},
    {"[]]", "]", true},
    {"[/]", "/", false},
    {"[abc", "[abc", true},  // no ']': an ordinary '['
    {"\\*", "*", true},
    {"\\*", "x", false},
    {"**/b", "a/b", true},
    {"x*y*z", "xyz", true},
};

TEST(GlobMatches, AgreesWithFnmatchOnPathnames) {
    for (const GlobCase& row : GlobCases) {
        EXPECT_EQ(GlobMatches(row.pattern, row.name), row.matches)
            << row.pattern << " on " << row.name;
#ifndef _WIN32
        // Off Windows the system's fnmatch must agree with each row too, so a wrong expectation in
        // the table shows up. FNM_PATHNAME keeps wildcards from matching '/'.
        EXPECT_EQ(fnmatch(row.pattern, row.name, FNM_PATHNAME) == 0, row.matches)
            << row.pattern << " on " << row.name;
#endif
    }
}

TEST(ChooseMember, AMemberChoosesItsItemAndEverythingBelow) {
    MemberSelection selection = SelectMembers({"docs/", "bin/*.exe", "missing"});
    EXPECT_TRUE(ChooseMember(&selection, "docs"));
    EXPECT_TRUE(ChooseMember(&selection, "docs/sub/a.txt"));
    EXPECT_FALSE(ChooseMember(&selection, "docsx"));
    // The pattern needs something after "bin/", so the folder itself is not chosen, only matching
    // items in it.
    EXPECT_FALSE(ChooseMember(&selection, "bin"));
    EXPECT_TRUE(ChooseMember(&selection, "bin/x.exe"));
    EXPECT_FALSE(ChooseMember(&selection, "bin/x.dll"));
    EXPECT_EQ(UnmatchedMembers(selection), std::vector<std::string>{"missing"});

    // No members means no restriction: every name asked for is chosen and nothing counts as
    // unmatched.
    MemberSelection everything = SelectMembers({});
    EXPECT_TRUE(ChooseMember(&everything, "anything/at/all"));
    EXPECT_TRUE(UnmatchedMembers(everything).empty());
}

TEST(ChooseMember, APatternMatchingAFolderChoosesWhatIsInIt) {
    MemberSelection selection = SelectMembers({"*/sub"});
    EXPECT_TRUE(ChooseMember(&selection, "docs/sub/deep/c.txt"));
    // The match must end at a level boundary, so "sub" does not cover "subway".
    EXPECT_FALSE(ChooseMember(&selection, "docs/subway"));
}

}  // namespace
