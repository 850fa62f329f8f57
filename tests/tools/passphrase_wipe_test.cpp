// Every heap block the qra tool lets go of while reading and converting a passphrase is looked
// at before it goes back to malloc: none may still hold the passphrase, in its UTF-8 or UTF-16
// form, whatever its length. (This executable replaces operator new and delete to see them.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "tests/support/temp_directory.h"
#include "tools/qra/options.h"
#include "tools/qra/passphrase_input.h"
#include "tools/qra/passphrase_source.h"
#include "tools/qra/text_encoding.h"

namespace {

constexpr char Marker[] = "wipe-me:Qz7#k2V!";  // 16 bytes, repeated to make passphrases
bool watching = false;
int copiesReleased = 0;

bool Holds(const unsigned char* block, std::size_t size, const void* pattern, std::size_t length) {
    return size >= length && memmem(block, size, pattern, length) != nullptr;
}

void Inspect(void* pointer) {
    if (!watching || pointer == nullptr) return;
    const auto* block = static_cast<const unsigned char*>(pointer);
    const std::size_t size = malloc_usable_size(pointer);
    char16_t wide[16];
    for (int i = 0; i < 16; ++i) wide[i] = static_cast<unsigned char>(Marker[i]);
    if (Holds(block, size, Marker, 16) || Holds(block, size, wide, sizeof wide)) {
        ++copiesReleased;
    }
}

std::string Repeated(std::size_t length) {
    std::string text;
    text.reserve(length + sizeof Marker);
    while (text.size() < length) text += Marker;
    text.resize(length);
    return text;
}

// Watches the heap for as long as it lives; the count of unwiped blocks released is read
// after the objects under test are gone.
struct Watch {
    Watch() {
        copiesReleased = 0;
        watching = true;
    }
    ~Watch() { watching = false; }
};

void WriteText(const std::string& path, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    WriteFileBytes(path, bytes);
}

}  // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept {
    Inspect(block);
    std::free(block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }

namespace {

TEST(QraPassphraseWipe, TheWatchSeesACopyLeftBehind) {
    {
        Watch watch;
        { std::string careless = Repeated(200); }
    }
    EXPECT_GE(copiesReleased, 1);
}

TEST(QraPassphraseWipe, AFileLineOfAnyLengthLeavesNoCopy) {
    for (std::size_t length : {20u, 255u, 1025u, 5000u, 65536u}) {
        TempDirectory folder;
        const std::string path = folder / "pass";
        WriteText(path, Repeated(length) + "\nnext line\n");
        {
            Watch watch;
            std::string passphrase, error;
            ASSERT_EQ(ReadPassphraseFile(path, &passphrase, &error), PassphraseReadOk);
            EXPECT_EQ(passphrase.size(), length);
            WipePassphrase(&passphrase);
        }
        EXPECT_EQ(copiesReleased, 0) << length << " bytes";
    }
}

TEST(QraPassphraseWipe, ADescriptorLineLeavesNoCopy) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string text = Repeated(3000) + "\n";
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
    {
        Watch watch;
        std::string passphrase, error;
        ASSERT_EQ(ReadPassphraseDescriptor(ends[0], &passphrase, &error), PassphraseReadOk);
        EXPECT_EQ(passphrase.size(), 3000u);
        WipePassphrase(&passphrase);
    }
    close(ends[0]);
    EXPECT_EQ(copiesReleased, 0);
}

TEST(QraPassphraseWipe, TheBytesHashedAndTheirUtf16FormLeaveNoCopy) {
    // For extract (no limit), and for create, which refuses more than 255 units.
    for (PassphraseUse use : {PassphraseUse::OpenArchive, PassphraseUse::NewArchive}) {
        const bool limitToField = use == PassphraseUse::NewArchive;
        for (std::size_t length : {100u, 4000u}) {
            TempDirectory folder;
            Options options;
            options.passphraseFile = folder / "pass";
            WriteText(options.passphraseFile, Repeated(length) + "\n");
            {
                Watch watch;
                std::string passphrase, error;
                int failureStatus = 0;
                const bool ok = ObtainPassphrase(options, use, &passphrase, &error, &failureStatus);
                EXPECT_EQ(ok, !limitToField || length <= 255);
                WipePassphrase(&passphrase);
            }
            EXPECT_EQ(copiesReleased, 0) << length << (limitToField ? " for create" : "");
        }
    }
}

TEST(QraPassphraseWipe, TextThatIsNotUtf8LeavesNoCopy) {
    // Made before the watch: the test's own copies are not the tool's.
    std::string cutShort = Repeated(2000), withZero = Repeated(2000);
    cutShort += '\xC3';
    withZero += '\0';
    {
        Watch watch;
        std::string bytes;
        std::size_t units = 0;
        EXPECT_FALSE(PassphraseBytesFromUtf8(cutShort, &bytes, &units));
        EXPECT_FALSE(PassphraseBytesFromUtf8(withZero, &bytes, &units));
    }
    EXPECT_EQ(copiesReleased, 0);
}

}  // namespace
