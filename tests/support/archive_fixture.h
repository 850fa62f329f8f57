#pragma once

// Small archives made inside the tests, independent of the product's archive writer: payload
// records, a zlib stream from compress2, blocks encrypted with EncryptBlock under a key derived
// as the passphrase check expects, and a trailer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/archive_trailer.h"
#include "crypto/cast5.h"

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& text);
Bytes Join(std::initializer_list<Bytes> parts);

// One payload record: 8-byte little-endian size, the name, its zero, the content.
Bytes DirectoryRecord(const std::string& name);
Bytes FileRecord(const std::string& name, const Bytes& content);
// Only the header of a record with the given size field (its content may follow or not).
Bytes RecordHeader(const std::string& name, uint64_t size);

// One zlib stream of bytes (compress2).
Bytes ZlibCompress(const Bytes& bytes, int level = 6);
// bytes through deflate with its own settings: windowBits as deflateInit2 takes it (8 to 15 for
// a zlib stream, -8 to -15 for raw deflate data without header and trailer).
Bytes DeflateWith(const Bytes& bytes, int level, int windowBits, int strategy);

struct FixtureArchive {
    Bytes stub = ToBytes("MZ stub of a self-contained archive");  // bytes before the data
    Bytes data;                                // the decrypted data region, usually a zlib stream
    std::optional<uint64_t> dataLength;        // the trailer's dataLength; data.size() when absent
    std::optional<std::size_t> cutAfterBytes;  // the file ends this far into the encrypted
                                               // region, without its trailer (a cut download)
    std::string passphrase = "open sesame";
    Bytes salt = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    uint16_t iterationCount = 5;
    uint32_t firstBlockNumber = 0;  // number of the block at dataOffset
    bool decoder = false;           // trailer with dataOffset 0 (and no data at all)
};

// The trailer of the archive, as stored.
ArchiveTrailer MakeTrailer(const FixtureArchive& archive);
// The 44 stored bytes of a trailer, field by field, little-endian.
Bytes TrailerBytes(const ArchiveTrailer& trailer);
// stub + encrypted blocks + trailer; returns the trailer (also when the file is cut before it).
ArchiveTrailer WriteFixtureArchive(const std::string& path, const FixtureArchive& archive);

// The key schedule for the archive, obtained through CheckPassphrase as the program does.
class FixtureKey {
   public:
    explicit FixtureKey(const FixtureArchive& archive);
    ~FixtureKey();
    FixtureKey(const FixtureKey&) = delete;
    FixtureKey& operator=(const FixtureKey&) = delete;
    const Cast5Context* get() const { return key_; }

   private:
    Cast5Context* key_ = nullptr;
};
