#include "tests/support/archive_fixture.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "base/byte_order.h"
#include "core/payload_record.h"
#include "crypto/block_decryption.h"
#include "crypto/key_derivation.h"
#include "tests/support/temp_directory.h"
#include "writer/block_encryption.h"

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Bytes RecordHeader(const std::string& name, uint64_t size) {
    Bytes header(SizeFieldBytes + name.size() + 1, 0);  // the name's zero included
    StoreLittleEndian64(header.data(), size);
    std::memcpy(header.data() + SizeFieldBytes, name.data(), name.size());
    return header;
}

Bytes DirectoryRecord(const std::string& name) { return RecordHeader(name, DirectoryMarker); }

Bytes FileRecord(const std::string& name, const Bytes& content) {
    return Join({RecordHeader(name, content.size()), content});
}

Bytes DeflateWith(const Bytes& bytes, int level, int windowBits, int strategy) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, strategy) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    Bytes out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = const_cast<uint8_t*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return out;
}

Bytes ZlibCompress(const Bytes& bytes, int level) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes compressed(size);
    if (compress2(compressed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                  level) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    compressed.resize(size);
    return compressed;
}

ArchiveTrailer MakeTrailer(const FixtureArchive& archive) {
    ArchiveTrailer trailer;
    std::memset(&trailer, 0, sizeof trailer);
    std::memcpy(trailer.magic, TrailerMagic, sizeof trailer.magic);
    trailer.dataOffset = archive.decoder ? 0 : static_cast<uint32_t>(archive.stub.size());
    trailer.dataLength = archive.dataLength.value_or(archive.data.size());
    trailer.reserved = 0x0123456789ABCDEFull;
    std::memcpy(trailer.salt, archive.salt.data(), sizeof trailer.salt);
    trailer.iterationCount = archive.iterationCount;
    uint8_t digest[ArchiveDigestSize];
    DeriveArchiveDigest(archive.passphrase.c_str(), trailer.salt, trailer.iterationCount, digest);
    ComputeCheckValue(digest, trailer.checkValue);
    return trailer;
}

Bytes TrailerBytes(const ArchiveTrailer& trailer) {
    Bytes bytes(TrailerSize);
    std::memcpy(&bytes[TrailerMagicOffset], trailer.magic, sizeof trailer.magic);
    StoreLittleEndian32(&bytes[TrailerDataOffsetOffset], trailer.dataOffset);
    StoreLittleEndian64(&bytes[TrailerDataLengthOffset], trailer.dataLength);
    StoreLittleEndian64(&bytes[TrailerReservedOffset], trailer.reserved);
    std::memcpy(&bytes[TrailerSaltOffset], trailer.salt, sizeof trailer.salt);
    bytes[TrailerIterationCountOffset] = static_cast<uint8_t>(trailer.iterationCount);
    bytes[TrailerIterationCountOffset + 1] = static_cast<uint8_t>(trailer.iterationCount >> 8);
    std::memcpy(&bytes[TrailerCheckValueOffset], trailer.checkValue, sizeof trailer.checkValue);
    return bytes;
}

ArchiveTrailer WriteFixtureArchive(const std::string& path, const FixtureArchive& archive) {
    const ArchiveTrailer trailer = MakeTrailer(archive);
    Bytes file = archive.stub;
    if (!archive.decoder) {
        uint8_t digest[ArchiveDigestSize];
        DeriveArchiveDigest(archive.passphrase.c_str(), trailer.salt, trailer.iterationCount,
                            digest);
        Cast5Context key;
        Cast5KeySetup(&key, digest);
        Bytes blocks = archive.data;
        blocks.resize((blocks.size() + BlockSize - 1) / BlockSize * BlockSize);
        for (std::size_t at = 0; at < blocks.size(); at += BlockSize) {
            const uint32_t number =
                archive.firstBlockNumber + static_cast<uint32_t>(at / BlockSize);
            EncryptBlock(trailer.salt, &key, number, &blocks[at], &blocks[at]);
        }
        if (archive.cutAfterBytes) {
            blocks.resize(*archive.cutAfterBytes);
            file.insert(file.end(), blocks.begin(), blocks.end());
            WriteFileBytes(path, file);
            return trailer;
        }
        file.insert(file.end(), blocks.begin(), blocks.end());
    }
    const Bytes stored = TrailerBytes(trailer);
    file.insert(file.end(), stored.begin(), stored.end());
    WriteFileBytes(path, file);
    return trailer;
}

FixtureKey::FixtureKey(const FixtureArchive& archive) {
    const ArchiveTrailer trailer = MakeTrailer(archive);
    if (CheckPassphrase(archive.passphrase.c_str(), &trailer, &key_) != 1) {
        throw std::runtime_error("the fixture's passphrase does not open it");
    }
}

FixtureKey::~FixtureKey() { ReleaseKeySchedule(key_); }
