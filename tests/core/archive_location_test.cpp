#include "core/archive_location.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/file_seek.h"
#include "core/trailer_reader.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/temp_directory.h"

namespace {

ArchiveTrailer ReadTrailerOf(const std::string& path) {
    ArchiveTrailer trailer;
    std::memset(&trailer, 0xA5, sizeof trailer);  // everything must be replaced
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return trailer;
    ReadTrailer(file, &trailer);
    std::fclose(file);
    return trailer;
}

bool IsAllZero(const ArchiveTrailer& trailer) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&trailer);
    for (unsigned i = 0; i < sizeof trailer; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

TEST(ReadTrailer, ReadsEveryFieldLittleEndianFromTheEnd) {
    TempDirectory temp;
    Bytes stored = Join({ToBytes("ZEMQRA"),
                         {0x04, 0x03, 0x02, 0x01},
                         {0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11},
                         {0x28, 0x27, 0x26, 0x25, 0x24, 0x23, 0x22, 0x21},
                         {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7},
                         {0x34, 0x12},
                         {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7}});
    ASSERT_EQ(stored.size(), TrailerSize);
    WriteFileBytes(temp / "a.exe",
                   Join({ToBytes("ZEMQRA leading bytes that are not the trailer"), stored}));
    const ArchiveTrailer trailer = ReadTrailerOf(temp / "a.exe");
    EXPECT_TRUE(HasTrailerMagic(trailer));
    // The packed fields are copied first: gtest would bind misaligned references to them.
    EXPECT_EQ(uint32_t{trailer.dataOffset}, 0x01020304u);
    EXPECT_EQ(uint64_t{trailer.dataLength}, 0x1112131415161718ull);
    EXPECT_EQ(uint64_t{trailer.reserved}, 0x2122232425262728ull);
    EXPECT_EQ(std::memcmp(trailer.salt, &stored[TrailerSaltOffset], 8), 0);
    EXPECT_EQ(uint16_t{trailer.iterationCount}, 0x1234);
    EXPECT_EQ(std::memcmp(trailer.checkValue, &stored[TrailerCheckValueOffset], 8), 0);
}

TEST(ReadTrailer, FileShorterThanTheTrailerYieldsNoMagic) {
    TempDirectory temp;
    for (std::size_t size : {0, 6, 43}) {
        // Starts with the magic, so a read from the start would find it.
        Bytes bytes = Join({ToBytes("ZEMQRA"), Bytes(43, 0x11)});
        bytes.resize(size);
        WriteFileBytes(temp / "short.exe", bytes);
        const ArchiveTrailer trailer = ReadTrailerOf(temp / "short.exe");
        EXPECT_TRUE(IsAllZero(trailer)) << size;
        EXPECT_FALSE(HasTrailerMagic(trailer)) << size;
    }
}

TEST(ReadTrailer, ExactlyTheTrailerIsEnough) {
    TempDirectory temp;
    FixtureArchive archive;
    archive.decoder = true;
    archive.stub.clear();
    const ArchiveTrailer written = WriteFixtureArchive(temp / "t.exe", archive);
    const ArchiveTrailer read = ReadTrailerOf(temp / "t.exe");
    EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
}

TEST(ReadTrailer, SeeksBeyondFourGibibytes) {
    TempDirectory temp;
    FixtureArchive archive;
    const Bytes stored = TrailerBytes(MakeTrailer(archive));
    {
        // Sparse: the file takes no real space.
        std::FILE* file = std::fopen((temp / "big.exe").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(SeekFile64(file, (int64_t{5} << 30) + 3, SEEK_SET));
        ASSERT_EQ(std::fwrite(stored.data(), 1, stored.size(), file), stored.size());
        ASSERT_EQ(std::fclose(file), 0);
    }
    const ArchiveTrailer read = ReadTrailerOf(temp / "big.exe");
    EXPECT_EQ(TrailerBytes(read), stored);
}

TEST(FindNoCase, Cases) {
    struct Case {
        const char* text;
        const char* pattern;
        int expected;  // position, -1 when absent
    };
    const Case cases[] = {
        {"C:\\x\\setup.decoder.qra.exe", ".decoder.qra.exe", 10},
        {"SETUP.DECODER.QRA.EXE", ".decoder.qra.exe", 5},
        {"a.Decoder.Qra.exe.decoder.qra.exe", ".decoder.qra.exe", 1},  // the first one
        {".decoder.qra.exe", ".decoder.qra.exe", 0},
        {"x.decoder.qra.ex", ".decoder.qra.exe", -1},
        {"abc", "abcd", -1},
        {"", "a", -1},
        {"abc", "", 0},
        {"xyzABC", "abc", 3},  // the last candidate position counts
        {"a[b", "A{B", -1},    // only letters fold
    };
    for (const Case& c : cases) {
        const char* found = FindNoCase(c.text, c.pattern);
        const int position = found == nullptr ? -1 : static_cast<int>(found - c.text);
        EXPECT_EQ(position, c.expected) << c.text << " / " << c.pattern;
    }
}

class FindArchiveTest : public ::testing::Test {
   protected:
    TempDirectory temp;
    ArchiveTrailer trailer{};
    char archivePath[PathBufferSize] = {};
    ArchiveLocationFailure failure{};

    bool Find(const std::string& executable) {
        return FindArchive(executable.c_str(), &trailer, archivePath, &failure);
    }
    void WriteSelfContained(const std::string& path, uint64_t dataLength) {
        FixtureArchive archive;
        archive.data = Bytes(100, 7);
        archive.dataLength = dataLength;
        WriteFixtureArchive(path, archive);
    }
    void WriteDecoder(const std::string& path) {
        FixtureArchive archive;
        archive.decoder = true;
        WriteFixtureArchive(path, archive);
    }
    void ExpectFailure(ArchiveLocationError error, const std::string& path) {
        EXPECT_EQ(failure.error, error);
        EXPECT_EQ(std::string(failure.path), path);
    }
};

TEST_F(FindArchiveTest, SelfContainedArchiveIsItsOwnExecutable) {
    WriteSelfContained(temp / "setup.exe", 111);
    ASSERT_TRUE(Find(temp / "setup.exe"));
    EXPECT_EQ(std::string(archivePath), temp / "setup.exe");
    EXPECT_EQ(uint64_t{trailer.dataLength}, 111u);
}

TEST_F(FindArchiveTest, DecoderReadsTheSiblingDataFile) {
    WriteDecoder(temp / "setup.decoder.qra.exe");
    WriteSelfContained(temp / "setup.qra.exe", 222);
    ASSERT_TRUE(Find(temp / "setup.decoder.qra.exe"));
    EXPECT_EQ(std::string(archivePath), temp / "setup.qra.exe");
    EXPECT_EQ(uint64_t{trailer.dataLength}, 222u);
}

TEST_F(FindArchiveTest, SuffixIsFoundWithoutRegardToCaseAndWhatFollowsIsDropped) {
    WriteDecoder(temp / "Data.Decoder.QRA.exe.old");
    WriteSelfContained(temp / "Data.qra.exe", 333);
    ASSERT_TRUE(Find(temp / "Data.Decoder.QRA.exe.old"));
    EXPECT_EQ(std::string(archivePath), temp / "Data.qra.exe");
    EXPECT_EQ(uint64_t{trailer.dataLength}, 333u);
}

TEST_F(FindArchiveTest, OnlyTheFirstSuffixCounts) {
    WriteDecoder(temp / "a.decoder.qra.exe.decoder.qra.exe");
    WriteSelfContained(temp / "a.qra.exe", 444);
    ASSERT_TRUE(Find(temp / "a.decoder.qra.exe.decoder.qra.exe"));
    EXPECT_EQ(std::string(archivePath), temp / "a.qra.exe");
}

TEST_F(FindArchiveTest, UnreadableExecutableIsNamed) {
    EXPECT_FALSE(Find(temp / "missing.exe"));
    ExpectFailure(ArchiveLocationError::CannotOpen, temp / "missing.exe");
}

TEST_F(FindArchiveTest, MissingDataFileIsNamed) {
    WriteDecoder(temp / "setup.decoder.qra.exe");
    EXPECT_FALSE(Find(temp / "setup.decoder.qra.exe"));
    ExpectFailure(ArchiveLocationError::CannotOpen, temp / "setup.qra.exe");
}

TEST_F(FindArchiveTest, DecoderWithoutTheSuffix) {
    WriteDecoder(temp / "setup.exe");
    EXPECT_FALSE(Find(temp / "setup.exe"));
    ExpectFailure(ArchiveLocationError::DecoderWithoutSuffix, temp / "setup.exe");
}

TEST_F(FindArchiveTest, DataFileThatIsADecoderTooStartsAnotherPass) {
    // The shortened name holds the suffix again: one pass further.
    WriteDecoder(temp / "y.decoder.decoder.qra.exe");
    WriteDecoder(temp / "y.decoder.qra.exe");
    WriteSelfContained(temp / "y.qra.exe", 555);
    ASSERT_TRUE(Find(temp / "y.decoder.decoder.qra.exe"));
    EXPECT_EQ(std::string(archivePath), temp / "y.qra.exe");
    EXPECT_EQ(uint64_t{trailer.dataLength}, 555u);

    // It does not: the data file is a decoder without the suffix.
    WriteDecoder(temp / "x.decoder.qra.exe");
    WriteDecoder(temp / "x.qra.exe");
    EXPECT_FALSE(Find(temp / "x.decoder.qra.exe"));
    ExpectFailure(ArchiveLocationError::DecoderWithoutSuffix, temp / "x.qra.exe");
}

TEST_F(FindArchiveTest, ZeroOffsetWithWrongMagicIsNotValid) {
    FixtureArchive archive;
    archive.decoder = true;
    ArchiveTrailer bad = MakeTrailer(archive);
    bad.magic[5] = 'a';  // the magic is compared with case
    WriteFileBytes(temp / "s.decoder.qra.exe", Join({ToBytes("stub"), TrailerBytes(bad)}));
    EXPECT_FALSE(Find(temp / "s.decoder.qra.exe"));
    ExpectFailure(ArchiveLocationError::NotValid, temp / "s.decoder.qra.exe");
}

TEST_F(FindArchiveTest, ExecutableWithoutAnArchiveIsNotValid) {
    WriteFileBytes(temp / "plain.exe", Bytes(4096, 0x90));
    EXPECT_FALSE(Find(temp / "plain.exe"));
    ExpectFailure(ArchiveLocationError::NotValid, temp / "plain.exe");

    WriteFileBytes(temp / "tiny.exe", ToBytes("ZEMQRA"));
    EXPECT_FALSE(Find(temp / "tiny.exe"));
    ExpectFailure(ArchiveLocationError::NotValid, temp / "tiny.exe");
}

TEST_F(FindArchiveTest, DataFileWithoutMagicIsNotValid) {
    WriteDecoder(temp / "d.decoder.qra.exe");
    WriteFileBytes(temp / "d.qra.exe", Bytes(100, 0));
    EXPECT_FALSE(Find(temp / "d.decoder.qra.exe"));
    ExpectFailure(ArchiveLocationError::NotValid, temp / "d.qra.exe");
}

TEST_F(FindArchiveTest, PathThatDoesNotFitIsNotCutShort) {
    const std::string tooLong = temp.path() + std::string(PathBufferSize, 'x');
    EXPECT_FALSE(Find(tooLong));
    EXPECT_EQ(failure.error, ArchiveLocationError::CannotOpen);
}

}  // namespace
