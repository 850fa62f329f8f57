#include "writer/archive_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "crypto/block_decryption.h"
#include "crypto/key_derivation.h"
#include "tests/support/hex.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ScratchPath(const std::string& name) {
    return testing::TempDir() + "writer_test_" + name;
}

TEST(ArchiveWriter, RecordsAreSizeNameZeroContent) {
    std::vector<ArchiveEntry> entries(3);
    entries[0].archiveName = "docs";
    entries[0].isDirectory = true;
    entries[1].archiveName = "docs\\a.txt";
    entries[1].content = {'h', 'e', 'l', 'l', 'o'};
    entries[2].archiveName = "empty";
    std::vector<uint8_t> payload;
    std::string error;
    ASSERT_TRUE(BuildPayloadRecords(entries, &payload, &error));
    EXPECT_EQ(ToHex(payload), "ffffffffffffffff" + ToHex({'d', 'o', 'c', 's', 0}) +  //
                                  "0500000000000000" +
                                  ToHex({'d', 'o', 'c', 's', '\\', 'a', '.', 't', 'x', 't', 0}) +
                                  ToHex({'h', 'e', 'l', 'l', 'o'}) +  //
                                  "0000000000000000" + ToHex({'e', 'm', 'p', 't', 'y', 0}));
}

TEST(ArchiveWriter, MissingSourceFileIsAClearError) {
    std::vector<ArchiveEntry> entries(1);
    entries[0].archiveName = "x";
    entries[0].sourcePath = ScratchPath("does-not-exist");
    std::vector<uint8_t> payload;
    std::string error;
    EXPECT_FALSE(BuildPayloadRecords(entries, &payload, &error));
    EXPECT_NE(error.find("does-not-exist"), std::string::npos);
}

TEST(ArchiveWriter, TrailerFieldsAtTheirOffsets) {
    ArchiveTrailer trailer = {};
    std::memcpy(trailer.magic, "ZEMQRA", 6);
    trailer.dataOffset = 0x11223344;
    trailer.dataLength = 0x0102030405060708ull;
    trailer.reserved = 0;
    for (int i = 0; i < 8; ++i) trailer.salt[i] = static_cast<uint8_t>(0xA0 + i);
    trailer.iterationCount = 0xFFFE;
    for (int i = 0; i < 8; ++i) trailer.checkValue[i] = static_cast<uint8_t>(0xC0 + i);
    EXPECT_EQ(ToHex(SerializeTrailer(trailer)),
              "5a454d515241"        // magic
              "44332211"            // dataOffset
              "0807060504030201"    // dataLength
              "0000000000000000"    // reserved
              "a0a1a2a3a4a5a6a7"    // salt
              "feff"                // iterationCount
              "c0c1c2c3c4c5c6c7");  // checkValue
}

// Decrypting the blocks with the key the passphrase yields gives back the zlib stream.
TEST(ArchiveWriter, SelfContainedArchiveDecryptsToTheCompressedPayload) {
    const std::string stub = ScratchPath("stub.exe"), out = ScratchPath("self.qra.exe");
    WriteFile(stub, "MZ-not-really-a-program");
    std::vector<ArchiveEntry> entries(1);
    entries[0].archiveName = "a.txt";
    entries[0].content.assign(3000, 'q');
    ArchiveOptions options;
    options.passphrase = "pass";
    options.iterationCount = 10;
    std::string error;
    ASSERT_TRUE(WriteSelfContainedArchive(stub, entries, options, out, &error)) << error;

    const std::vector<uint8_t> archive = ReadFile(out);
    ASSERT_GT(archive.size(), TrailerSize);
    ArchiveTrailer trailer;
    const uint8_t* t = archive.data() + archive.size() - TrailerSize;
    std::memcpy(trailer.magic, t, 6);
    std::memcpy(&trailer.dataOffset, t + 6, 4);
    std::memcpy(&trailer.dataLength, t + 10, 8);
    std::memcpy(trailer.salt, t + 26, 8);
    std::memcpy(&trailer.iterationCount, t + 34, 2);
    std::memcpy(trailer.checkValue, t + 36, 8);
    EXPECT_EQ(0, std::memcmp(trailer.magic, "ZEMQRA", 6));
    // Copies of the packed fields: gtest would bind misaligned references to them.
    EXPECT_EQ(uint32_t{trailer.dataOffset}, 23u);
    EXPECT_EQ(uint16_t{trailer.iterationCount}, 10);
    const std::size_t blocks = static_cast<std::size_t>((trailer.dataLength + 511) / 512);
    EXPECT_EQ(archive.size(), 23 + blocks * 512 + TrailerSize);

    Cast5Context* key = nullptr;
    ASSERT_EQ(CheckPassphrase("pass", &trailer, &key), 1);
    std::vector<uint8_t> stream(blocks * 512);
    for (std::size_t n = 0; n < blocks; ++n) {
        DecryptBlock(&trailer, key, static_cast<uint32_t>(n), &archive[23 + n * 512],
                     &stream[n * 512]);
    }
    ReleaseKeySchedule(key);
    std::vector<uint8_t> payload(5000);
    uLongf size = static_cast<uLongf>(payload.size());
    ASSERT_EQ(
        uncompress(payload.data(), &size, stream.data(), static_cast<uLong>(trailer.dataLength)),
        Z_OK);
    payload.resize(size);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(BuildPayloadRecords(entries, &expected, &error));
    EXPECT_EQ(payload, expected);
    std::remove(out.c_str());
    std::remove(stub.c_str());
}

TEST(ArchiveWriter, DecoderLayoutWritesBothFiles) {
    const std::string stub = ScratchPath("stub2.exe"), stem = ScratchPath("set");
    WriteFile(stub, "STUB");
    std::vector<ArchiveEntry> entries(1);
    entries[0].archiveName = "f";
    ArchiveOptions options;
    options.iterationCount = 1;
    std::string error;
    ASSERT_TRUE(WriteDecoderArchive(stub, entries, options, stem, &error)) << error;
    const std::vector<uint8_t> decoder = ReadFile(stem + ".decoder.qra.exe");
    ASSERT_EQ(decoder.size(), 4 + TrailerSize);
    EXPECT_EQ(ToHex(std::vector<uint8_t>(decoder.begin() + 4, decoder.begin() + 14)),
              "5a454d51524100000000");  // magic, then a zero data offset
    const std::vector<uint8_t> data = ReadFile(stem + ".qra.exe");
    ASSERT_GT(data.size(), 4 + TrailerSize);
    EXPECT_EQ(ToHex(std::vector<uint8_t>(data.end() - 38, data.end() - 34)), "04000000");
    std::remove((stem + ".decoder.qra.exe").c_str());
    std::remove((stem + ".qra.exe").c_str());
    std::remove(stub.c_str());
}

TEST(ArchiveWriter, FailureLeavesNoOutput) {
    const std::string out = ScratchPath("never.qra.exe");
    std::vector<ArchiveEntry> entries;
    ArchiveOptions options;
    std::string error;
    EXPECT_FALSE(WriteSelfContainedArchive(ScratchPath("no-stub"), entries, options, out, &error));
    EXPECT_FALSE(std::ifstream(out).good());
    EXPECT_FALSE(std::ifstream(out + ".partial").good());
}

}  // namespace
