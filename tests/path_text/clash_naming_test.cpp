#include "path_text/clash_naming.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/path_text/code_page_932.h"
#include "tests/support/same_text_ignoring_ascii_case.h"

namespace {

bool SameSingleByte(const char* a, const char* b) {
    return SameTextIgnoringAsciiCase(a, b, NoLeadBytes);
}
bool Same932(const char* a, const char* b) {
    return SameTextIgnoringAsciiCase(a, b, IsLeadByte932);
}
const CodePageText SingleByte = {NoLeadBytes, SameSingleByte};
const CodePageText ShiftJis = {IsLeadByte932, Same932};

struct Outcome {
    std::string path;
    ExtensionOutcome outcome;
};

// What the clash loop does with a name typed in the Save-As dialog: the extension of the
// proposal, given back to the typed path in a buffer of exactly `capacity` bytes, so that a
// write past it is an overrun the sanitizer sees.
Outcome ChosenPath(const std::string& proposal, const std::string& typed, std::size_t capacity,
                   const CodePageText& text = SingleByte) {
    const char* extension = ExtensionOf(proposal.c_str(), text.isLeadByte);
    const std::string kept = extension != nullptr ? extension : "";
    std::vector<char> buffer(capacity);
    std::memcpy(buffer.data(), typed.c_str(), typed.size() + 1);
    const ExtensionOutcome outcome = KeepExtension(buffer.data(), capacity, kept.c_str(), text);
    return {buffer.data(), outcome};
}

TEST(ClashNaming, ExtensionIsTakenFromTheFilesOwnName) {
    struct Case {
        const char* path;
        const char* extension;  // null: none
    };
    const Case cases[] = {
        {"C:\\out\\report.txt", "txt"},
        {"C:\\out\\archive.tar.gz", "gz"},
        {"C:\\out\\john.doe\\README", nullptr},  // the folder's dot is not the file's
        {"C:\\out\\john.doe\\Makefile", nullptr},
        {"C:\\out\\a.b/file", nullptr},
        {"C:\\out\\name.", ""},
        {"C:\\out\\.profile", "profile"},
        {"README", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const char* extension = ExtensionOf(c.path, NoLeadBytes);
        if (c.extension == nullptr) {
            EXPECT_EQ(extension, nullptr) << c.path;
        } else {
            ASSERT_NE(extension, nullptr) << c.path;
            EXPECT_STREQ(extension, c.extension) << c.path;
        }
    }
}

TEST(ClashNaming, TrailByteOfABackslashDoesNotEndTheFilesName) {
    // In code page 932, "x.ソy" is one name with the extension "ソy"; read byte by byte, the
    // name would be "y", with no extension.
    const char* path = "C:\\out\\x." SO_932 "y";
    ASSERT_NE(ExtensionOf(path, IsLeadByte932), nullptr);
    EXPECT_STREQ(ExtensionOf(path, IsLeadByte932), SO_932 "y");
    EXPECT_EQ(ExtensionOf(path, NoLeadBytes), nullptr);
}

TEST(ClashNaming, TypedNameWithoutTheExtensionGetsItBack) {
    struct Case {
        const char* proposal;
        const char* typed;
        const char* chosen;
        ExtensionOutcome outcome;
    };
    const Case cases[] = {
        {"C:\\out\\report.txt", "C:\\out\\summary", "C:\\out\\summary.txt",
         ExtensionOutcome::Appended},
        {"C:\\out\\report.txt", "C:\\out\\summary.doc", "C:\\out\\summary.doc.txt",
         ExtensionOutcome::Appended},
        {"C:\\out\\report.txt", "C:\\out\\summary.", "C:\\out\\summary.txt",
         ExtensionOutcome::Appended},
        {"C:\\out\\report.txt", "C:\\out\\summary.TXT", "C:\\out\\summary.TXT",
         ExtensionOutcome::Kept},
        {"C:\\out\\README", "C:\\out\\summary", "C:\\out\\summary", ExtensionOutcome::Kept},
        {"C:\\out\\name.", "C:\\out\\summary", "C:\\out\\summary", ExtensionOutcome::Kept},
        // A folder's dot gives no extension, and the typed name's folder gives none either.
        {"C:\\out\\john.doe\\README", "C:\\out\\john.doe\\README-new",
         "C:\\out\\john.doe\\README-new", ExtensionOutcome::Kept},
        {"C:\\out\\john.doe\\report.txt", "C:\\out\\john.doe\\summary",
         "C:\\out\\john.doe\\summary.txt", ExtensionOutcome::Appended},
        {"C:\\out\\report.txt", "C:\\out\\x.txt\\summary", "C:\\out\\x.txt\\summary.txt",
         ExtensionOutcome::Appended},
    };
    for (const Case& c : cases) {
        const Outcome got = ChosenPath(c.proposal, c.typed, 260);
        EXPECT_EQ(got.path, c.chosen) << c.proposal << " <- " << c.typed;
        EXPECT_EQ(got.outcome, c.outcome) << c.proposal << " <- " << c.typed;
    }
}

TEST(ClashNaming, ExtensionThatWouldNotFitLeavesThePathAsTyped) {
    const std::string folder = "C:\\" + std::string(200, 'f') + "\\";
    const std::string extension(40, 'e');
    const std::string proposal = folder + "n." + extension;
    struct Case {
        std::size_t typedNameLength;
        std::size_t capacity;
        ExtensionOutcome outcome;
    };
    const Case cases[] = {
        // path + "." + extension + terminator: exactly the buffer, then one byte more.
        {260 - 1 - 41 - folder.size(), 260, ExtensionOutcome::Appended},
        {260 - 41 - folder.size(), 260, ExtensionOutcome::TooLong},
        {10, folder.size() + 10 + 42, ExtensionOutcome::Appended},
        {10, folder.size() + 10 + 41, ExtensionOutcome::TooLong},
        {10, folder.size() + 11, ExtensionOutcome::TooLong},  // the path fills the buffer
    };
    for (const Case& c : cases) {
        const std::string typed = folder + std::string(c.typedNameLength, 't');
        const Outcome got = ChosenPath(proposal, typed, c.capacity);
        EXPECT_EQ(got.outcome, c.outcome) << c.typedNameLength << " in " << c.capacity;
        EXPECT_EQ(got.path,
                  c.outcome == ExtensionOutcome::TooLong ? typed : typed + "." + extension);
    }
}

TEST(ClashNaming, MultiByteNamesKeepTheirCharacters) {
    // The extension "ソy" is given back whole; a typed "ソ.ソY" has it already (ASCII letters
    // compared without case, the two-byte characters as they are).
    const std::string proposal = "C:\\out\\x." SO_932 "y";
    EXPECT_EQ(ChosenPath(proposal, "C:\\out\\" NOU_932, 260, ShiftJis).path,
              "C:\\out\\" NOU_932 "." SO_932 "y");
    EXPECT_EQ(ChosenPath(proposal, "C:\\out\\" NOU_932 "." SO_932 "Y", 260, ShiftJis).outcome,
              ExtensionOutcome::Kept);
    EXPECT_EQ(ChosenPath(proposal, "C:\\out\\" NOU_932 "." NOU_932 "y", 260, ShiftJis).path,
              "C:\\out\\" NOU_932 "." NOU_932 "y." SO_932 "y");
}

}  // namespace
