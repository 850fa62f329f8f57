// The texts the Windows layer builds from archive names and typed names: the extension given
// back after a clash, the program's folder, the output folder's backslash and the current-item
// lines, in a single-byte code page and in two double-byte ones. Every buffer is allocated to
// the byte, so the sanitizer sees any write past it; every result must agree with a reading
// of the same bytes written here from the rules: a name stays in the folder it was typed in
// or is refused, and the extension is the text after the last dot of the file's own name.
//
// Input: byte 0 picks the code page, byte 1 the spare room of the buffers; the rest is split
// at zero bytes into the proposal, the typed path and a folder.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "path_text/clash_naming.h"
#include "path_text/output_folder_text.h"
#include "shell/current_item_lines.h"
#include "tests/support/same_text_ignoring_ascii_case.h"

namespace {

bool Lead932(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool Lead949(unsigned char b) { return b >= 0x81 && b <= 0xFE; }  // also 936 and 950

struct CodePage {
    LeadBytePredicate isLeadByte;
    bool (*sameIgnoringCase)(const char*, const char*);
};
bool SameSingle(const char* a, const char* b) {
    return SameTextIgnoringAsciiCase(a, b, NoLeadBytes);
}
bool Same932(const char* a, const char* b) { return SameTextIgnoringAsciiCase(a, b, Lead932); }
bool Same949(const char* a, const char* b) { return SameTextIgnoringAsciiCase(a, b, Lead949); }
const CodePage CodePages[] = {{NoLeadBytes, SameSingle}, {Lead932, Same932}, {Lead949, Same949}};

// --- the model: a text as its list of characters --------------------------------------------

using Characters = std::vector<std::string>;

Characters Split(const std::string& text, LeadBytePredicate isLead) {
    Characters characters;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t width =
            isLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        characters.push_back(text.substr(i, width));
        i += width;
    }
    return characters;
}

std::string Join(const Characters& characters, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) text += characters[i];
    return text;
}

bool IsSeparator(const std::string& c) { return c == "\\" || c == "/"; }

// Characters up to and including the last separator ("\\" only when backslashOnly).
std::size_t FolderLength(const Characters& characters, bool backslashOnly) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (backslashOnly ? characters[i] == "\\" : IsSeparator(characters[i])) length = i + 1;
    }
    return length;
}

struct ModelExtension {
    bool present = false;
    std::string text;
};

ModelExtension ExtensionModel(const std::string& path, LeadBytePredicate isLead) {
    const Characters characters = Split(path, isLead);
    ModelExtension extension;
    for (std::size_t i = FolderLength(characters, false); i < characters.size(); ++i) {
        if (characters[i] == ".") extension = {true, Join(characters, i + 1, characters.size())};
    }
    return extension;
}

bool SameModel(const std::string& a, const std::string& b, LeadBytePredicate isLead) {
    const Characters x = Split(a, isLead);
    const Characters y = Split(b, isLead);
    if (x.size() != y.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].size() != y[i].size()) return false;
        if (x[i].size() == 1 ? lower(x[i][0]) != lower(y[i][0]) : x[i] != y[i]) return false;
    }
    return true;
}

bool EndsWithLoneLead(const Characters& characters, LeadBytePredicate isLead) {
    return !characters.empty() && characters.back().size() == 1 &&
           isLead(static_cast<unsigned char>(characters.back()[0]));
}

std::string DropLoneLead(const std::string& text, LeadBytePredicate isLead) {
    Characters characters = Split(text, isLead);
    if (EndsWithLoneLead(characters, isLead)) characters.pop_back();
    return Join(characters, 0, characters.size());
}

// A buffer of exactly `capacity` bytes holding `text` (which must fit).
std::unique_ptr<char[]> Buffer(const std::string& text, std::size_t capacity) {
    std::unique_ptr<char[]> buffer(new char[capacity]);
    std::memset(buffer.get(), 'Z', capacity);
    std::memcpy(buffer.get(), text.c_str(), text.size() + 1);
    return buffer;
}

// --- the checks ----------------------------------------------------------------------------

void CheckExtension(const CodePage& codePage, const std::string& proposal, const std::string& typed,
                    std::size_t room) {
    const ModelExtension expectedExtension = ExtensionModel(proposal, codePage.isLeadByte);
    const char* extension = ExtensionOf(proposal.c_str(), codePage.isLeadByte);
    Require((extension != nullptr) == expectedExtension.present &&
                (extension == nullptr || expectedExtension.text == extension),
            "another extension", [&] { return extension != nullptr ? extension : "(none)"; });

    // The clash loop's use: the proposal's extension given back to the typed path.
    const std::string kept = expectedExtension.text;
    const std::size_t capacity = typed.size() + 1 + room;
    std::unique_ptr<char[]> path = Buffer(typed, capacity);
    const ExtensionOutcome outcome = KeepExtension(
        path.get(), capacity, kept.c_str(), {codePage.isLeadByte, codePage.sameIgnoringCase});
    Require(std::memchr(path.get(), 0, capacity) != nullptr, "the path lost its terminator");
    const std::string result = path.get();

    std::string expected = typed;
    ExtensionOutcome expectedOutcome = ExtensionOutcome::Kept;
    const ModelExtension typedExtension = ExtensionModel(typed, codePage.isLeadByte);
    if (!kept.empty() &&
        !(typedExtension.present && SameModel(typedExtension.text, kept, codePage.isLeadByte))) {
        const Characters characters = Split(typed, codePage.isLeadByte);
        const bool endsWithDot = !characters.empty() && characters.back() == ".";
        const std::string extended = typed + (endsWithDot ? "" : ".") + kept;
        if (extended.size() + 1 <= capacity) {
            expected = extended;
            expectedOutcome = ExtensionOutcome::Appended;
        } else {
            expectedOutcome = ExtensionOutcome::TooLong;
        }
    }
    Require(outcome == expectedOutcome, "another extension outcome",
            [&] { return std::to_string(static_cast<int>(outcome)); });
    Require(result == expected, "another chosen path", [&] { return result; });

    // Whatever was appended, the name stays in the folder it was typed in.
    const Characters before = Split(typed, codePage.isLeadByte);
    const Characters after = Split(result, codePage.isLeadByte);
    const std::size_t folder = FolderLength(before, false);
    Require(
        FolderLength(after, false) == folder && Join(after, 0, folder) == Join(before, 0, folder),
        "the chosen name left its folder", [&] { return result; });
}

void CheckProgramFolder(const CodePage& codePage, const std::string& path, std::size_t room) {
    const std::size_t capacity = room + 1;
    std::unique_ptr<char[]> folder(new char[capacity]);
    std::memset(folder.get(), 'Z', capacity);
    const bool done = FolderOfPath(path.c_str(), folder.get(), capacity, codePage.isLeadByte);
    const Characters characters = Split(path, codePage.isLeadByte);
    const std::size_t length = FolderLength(characters, true);
    const std::string expected = Join(characters, 0, length);
    const bool expectedDone = length != 0 && expected.size() + 1 <= capacity;
    Require(done == expectedDone, "folder of the path refused or not, unlike the rules say");
    Require(std::string(folder.get()) == (expectedDone ? expected : ""),
            "another folder of the path", [&] { return std::string(folder.get()); });
}

void CheckOutputFolder(const CodePage& codePage, const std::string& folderText, std::size_t room) {
    const std::size_t capacity = folderText.size() + 1 + room % 3;
    std::unique_ptr<char[]> folder = Buffer(folderText, capacity);
    const bool done = EndWithBackslash(folder.get(), capacity, codePage.isLeadByte);
    const std::string result = folder.get();
    const Characters characters = Split(folderText, codePage.isLeadByte);
    std::string expected = folderText;
    bool expectedDone = true;
    if (!characters.empty() && characters.back() != "\\") {
        if (EndsWithLoneLead(characters, codePage.isLeadByte) || folderText.size() + 2 > capacity) {
            expectedDone = false;
        } else {
            expected += "\\";
        }
    }
    Require(done == expectedDone, "backslash added or refused, unlike the rules say");
    Require(result == expected, "another output folder", [&] { return result; });
    // A name joined to an accepted folder lands inside it.
    if (done && !result.empty()) {
        const std::string joined = result + "name";
        const Characters joinedCharacters = Split(joined, codePage.isLeadByte);
        Require(FolderLength(joinedCharacters, true) == Split(result, codePage.isLeadByte).size(),
                "a joined name lands outside the output folder", [&] { return joined; });
    }
}

void CheckCurrentItem(const CodePage& codePage, const std::string& path) {
    CurrentItemLines lines;
    std::memset(&lines, 'Z', sizeof lines);
    BuildCurrentItemLines("To '%s'", path.c_str(), &lines, codePage.isLeadByte);
    Require(std::memchr(lines.itemLine, 0, sizeof lines.itemLine) != nullptr &&
                std::memchr(lines.folderLine, 0, sizeof lines.folderLine) != nullptr,
            "a current-item line without its terminator");
    const std::string shown =
        DropLoneLead(path.substr(0, CurrentItemBufferSize - 1), codePage.isLeadByte);
    const Characters characters = Split(shown, codePage.isLeadByte);
    std::vector<std::size_t> backslashes;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] == "\\") backslashes.push_back(i);
    }
    std::string item = shown;
    std::string folderLine;
    if (!backslashes.empty()) {
        const std::size_t last = backslashes.back();
        item = Join(characters, last + 1, characters.size());
        const std::size_t from =
            backslashes.size() > 1 ? backslashes[backslashes.size() - 2] + 1 : 0;
        const std::string line = "To '" + Join(characters, from, last) + "'";
        folderLine = DropLoneLead(line.substr(0, CurrentItemBufferSize - 1), codePage.isLeadByte);
    }
    Require(item == lines.itemLine, "another item line", [&] { return lines.itemLine; });
    Require(folderLine == lines.folderLine, "another folder line",
            [&] { return lines.folderLine; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2 || size > 4096) return 0;
    const CodePage& codePage = CodePages[data[0] % 3];
    const std::size_t room = data[1];
    std::vector<std::string> texts(3);
    std::size_t part = 0;
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] == 0) {
            if (++part == texts.size()) break;
        } else {
            texts[part] += static_cast<char>(data[i]);
        }
    }
    const std::string& proposal = texts[0];
    const std::string& typed = texts[1];
    const std::string& folder = texts[2];

    CheckExtension(codePage, proposal, typed, room);
    CheckProgramFolder(codePage, proposal, room + typed.size());
    CheckOutputFolder(codePage, folder, room);
    CheckCurrentItem(codePage, proposal);
    CheckCurrentItem(codePage, typed);
    return 0;
}
