/*
 * Checks which files pass as this project's program. Images built in memory go straight to
 * IsProgramOfThisProject, and files written to a temporary folder go through CheckStubProgram.
 * StubImage supplies the image that passes; the refused ones change an option, have header fields
 * overwritten by Damaged, are cut short or hold other content. The table of refused images expects
 * the exact reason, while the file tests search the longer message for its parts.
 */
#include "tools/qra/stub_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "tests/support/stub_image.h"
#include "tests/support/temp_directory.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

bool Accepted(const Bytes& image, std::string* reason) {
    return IsProgramOfThisProject(image.data(), image.size(), reason);
}

// Stores the low byte first, the byte order of PE headers: 0xFFFF014C becomes 4C 01 FF FF. All
// four bytes must lie inside the image, since operator[] checks no bounds.
void Put32(Bytes* image, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*image)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(StubCheck, ThisProjectsProgramPasses) {
    std::string reason;
    EXPECT_TRUE(Accepted(StubImage(), &reason)) << reason;
}

// The name ends up in the test's name, so it must be unique and made of letters and digits. The
// reason is compared whole.
struct RefusedImage {
    const char* name;
    Bytes image;
    const char* reason;
};

class StubCheckRefuses : public testing::TestWithParam<RefusedImage> {};

TEST_P(StubCheckRefuses, WithItsReason) {
    std::string reason;
    EXPECT_FALSE(Accepted(GetParam().image, &reason));
    EXPECT_EQ(reason, GetParam().reason);
}

// A plain function pointer takes lambdas without captures only. Options the change leaves alone
// keep their defaults, so a case differs in one respect.
StubImageOptions With(void (*change)(StubImageOptions*)) {
    StubImageOptions options;
    change(&options);
    return options;
}

Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

// Headers whose offsets and counts point past the file: each change is 32 bits at an offset.
Bytes Damaged(std::initializer_list<std::pair<std::size_t, uint32_t>> changes) {
    Bytes image = StubImage();
    for (const auto& change : changes) Put32(&image, change.first, change.second);
    return image;
}

// The PE signature and the file header take 4 + 20 bytes and the optional header of a 32-bit image
// 224, so the first section header is at 0x40 + 24 + 224 = 0x138.
constexpr std::size_t PeAt = 0x40, OptionalAt = PeAt + 24, SectionAt = OptionalAt + 224;

// At PeAt + 4, 0xFFFF014C keeps the machine 0x014C and raises the section count after it to
// 0xFFFF. OptionalAt + 96 + 20 is the size in the third data directory, the resources. At 0x200 +
// 12 both entry counts become 0xFFFF, and type 17 in the first entry, where 16 is the version
// type, sends the search past it. Three directory levels of 16 + 8 bytes put the data entry at 72,
// with its size 4 bytes further.
INSTANTIATE_TEST_SUITE_P(
    Images, StubCheckRefuses,
    testing::Values(
        RefusedImage{"Text", Text("root:x:0:0:root:/root:/bin/bash\n"), "not a Windows executable"},
        RefusedImage{"MzOnly", Text("MZ stub\n"), "not a Windows executable"},
        RefusedImage{"Elf",
                     Text("\x7f"
                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0"
                          "0123456789012345678901234567890123456789"),
                     "not a Windows executable"},
        RefusedImage{"AnotherProduct",
                     StubImage(With([](StubImageOptions* o) { o->productName = "Notepad"; })),
                     "its version information names another product"},
        RefusedImage{"ProductNamePrefix",
                     StubImage(With([](StubImageOptions* o) { o->productName = "ZEMqra2"; })),
                     "its version information names another product"},
        RefusedImage{"Library", StubImage(With([](StubImageOptions* o) { o->library = true; })),
                     "a library, not a program"},
        RefusedImage{"SixtyFourBit",
                     StubImage(With([](StubImageOptions* o) { o->machine = 0x8664; })),
                     "not a 32-bit x86 Windows program"},
        RefusedImage{"Console", StubImage(With([](StubImageOptions* o) { o->subsystem = 3; })),
                     "a console program"},
        RefusedImage{"NoVersionResource",
                     StubImage(With([](StubImageOptions* o) { o->versionResource = false; })),
                     "it carries no version information"},
        RefusedImage{"HeaderPastTheEnd", Damaged({{0x3C, 0xFFFFFFF0u}}),
                     "not a Windows executable"},
        RefusedImage{"SectionsPastTheEnd", Damaged({{PeAt + 4, 0xFFFF014Cu}}),
                     "not a Windows executable"},
        RefusedImage{"SectionDataPastTheEnd", Damaged({{SectionAt + 20, 0xFFFFFF00u}}),
                     "it carries no version information"},
        RefusedImage{"ResourcesLongerThanTheSection",
                     Damaged({{OptionalAt + 96 + 20, 0x7FFFFFFFu}}),
                     "it carries no version information"},
        RefusedImage{"EntryCountPastTheEnd", Damaged({{0x200 + 12, 0xFFFFFFFFu}, {0x200 + 16, 17}}),
                     "it carries no version information"},
        RefusedImage{"VersionDataPastTheEnd", Damaged({{0x200 + 72 + 4, 0x7FFFFFFFu}}),
                     "it carries no version information"}),
    [](const testing::TestParamInfo<RefusedImage>& param) { return param.param.name; });

// Cut anywhere, the image is refused, and nothing past the cut is read (the sanitizer build
// sees any read past it).
TEST(StubCheck, EveryShorterCopyIsRefused) {
    const Bytes image = StubImage();
    for (std::size_t size = 0; size < image.size(); ++size) {
        // A vector of its own ends at the cut, so a read beyond it leaves the buffer; the full
        // image with a smaller size would hide that. The first round is empty, and its data() may
        // be null.
        const Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
        std::string reason;
        EXPECT_FALSE(IsProgramOfThisProject(cut.data(), cut.size(), &reason)) << size;
    }
}

TEST(StubCheck, TheFileMessageNamesThePathAndTheRemedy) {
    TempDirectory folder;
    const std::string good = folder / "ZEMqra.exe", other = folder / "other.exe";
    WriteFileBytes(good, StubImage());
    StubImageOptions another;
    another.productName = "Other";
    WriteFileBytes(other, StubImage(another));

    std::string error;
    EXPECT_TRUE(CheckStubProgram(good, &error)) << error;
    EXPECT_FALSE(CheckStubProgram(other, &error));
    EXPECT_NE(error.find("'" + other + "'"), std::string::npos) << error;
    EXPECT_NE(error.find("names another product"), std::string::npos) << error;
    EXPECT_NE(error.find("ZEMqra.exe or ZEMqra-stop.exe"), std::string::npos) << error;
}

TEST(StubCheck, WhatIsNoRegularFileIsRefusedUnread) {
    TempDirectory folder;
    std::vector<std::string> paths = {folder / "missing.exe", folder.path()};
#ifndef _WIN32
    // A FIFO with no writer: an open that waited would never return.
    const std::string fifo = folder / "fifo.exe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    paths.push_back(fifo);
    // This device has no end, so the refusal must come before any attempt to read the whole
    // content.
    paths.push_back("/dev/zero");
#endif
    for (const std::string& path : paths) {
        std::string error;
        EXPECT_FALSE(CheckStubProgram(path, &error)) << path;
        EXPECT_NE(error.find("not a readable file"), std::string::npos) << error;
    }
}

}  // namespace
