#include "writer/archive_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "base/byte_order.h"
#include "base/secure_wipe.h"
#include "core/archive_names.h"
#include "core/payload_record.h"
#include "crypto/block_decryption.h"
#include "crypto/cipher_descriptor.h"
#include "crypto/key_derivation.h"
#include "writer/block_encryption.h"
#include "writer/secure_random.h"

namespace {

constexpr uint64_t LargestDataOffset = 0x7FFFFFFF;  // used as a signed 32-bit seek position

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr) std::fclose(file);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *error = "cannot open '" + path + "' for reading";
        return false;
    }
    uint8_t buffer[65536];
    bytes->clear();
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes->insert(bytes->end(), buffer, buffer + got);
        if (got < sizeof buffer) break;
    }
    if (std::ferror(file.get())) {
        *error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}

void AppendLittleEndian64(std::vector<uint8_t>* out, uint64_t value) {
    uint8_t bytes[8];
    StoreLittleEndian64(bytes, value);
    out->insert(out->end(), bytes, bytes + 8);
}

// Writes all parts into `path` through a temporary name beside it, so that a failure leaves
// neither a partial archive nor a changed earlier file.
bool WriteFileAtomically(const std::string& path,
                         const std::vector<const std::vector<uint8_t>*>& parts,
                         std::string* error) {
    if (path == StandardOutputName) {
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);  // no CR before each LF byte
#endif
        for (const auto* part : parts) {
            if (!part->empty() &&
                std::fwrite(part->data(), 1, part->size(), stdout) != part->size()) {
                break;
            }
        }
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            *error =
                std::string("cannot write the archive to standard output: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    const std::string temporary = path + PartialFileSuffix;
    {
        File file(std::fopen(temporary.c_str(), "wb"));
        if (!file) {
            *error = "cannot create '" + temporary + "'";
            return false;
        }
        bool ok = true;
        for (const auto* part : parts) {
            if (!part->empty() &&
                std::fwrite(part->data(), 1, part->size(), file.get()) != part->size()) {
                ok = false;
                break;
            }
        }
        std::FILE* raw = file.release();
        if (std::fclose(raw) != 0) ok = false;
        if (!ok) {
            std::remove(temporary.c_str());
            *error = "cannot write '" + path + "'";
            return false;
        }
    }
#ifdef _WIN32
    std::remove(path.c_str());  // rename does not replace an existing file there
#endif
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        *error = "cannot create '" + path + "'";
        return false;
    }
    return true;
}

bool BuildEncryptedArchive(const std::string& stubPath, const std::vector<ArchiveEntry>& entries,
                           const ArchiveOptions& options, std::vector<uint8_t>* stub,
                           std::vector<uint8_t>* encrypted, ArchiveTrailer* trailer,
                           std::string* error) {
    if (!ReadWholeFile(stubPath, stub, error)) return false;
    if (stub->empty() || stub->size() > LargestDataOffset) {
        *error = "the stub '" + stubPath + "' is empty or too large";
        return false;
    }
    std::vector<uint8_t> payload;
    if (!BuildPayloadRecords(entries, &payload, error)) return false;
    const std::vector<uint8_t> stream = CompressPayload(payload, options.compressionLevel);
    if (stream.empty()) {
        *error = "compression failed (level must be 0 to 9)";
        return false;
    }
    if (!EncryptArchiveData(stream, options, encrypted, trailer, error)) return false;
    trailer->dataOffset = static_cast<uint32_t>(stub->size());
    return true;
}

}  // namespace

bool BuildPayloadRecords(const std::vector<ArchiveEntry>& entries, std::vector<uint8_t>* payload,
                         std::string* error) {
    payload->clear();
    std::vector<uint8_t> content;
    for (const ArchiveEntry& entry : entries) {
        const std::vector<uint8_t>* bytes = &entry.content;
        if (!entry.isDirectory && !entry.sourcePath.empty()) {
            if (!ReadWholeFile(entry.sourcePath, &content, error)) return false;
            bytes = &content;
        }
        AppendLittleEndian64(payload, entry.isDirectory ? DirectoryMarker : bytes->size());
        payload->insert(payload->end(), entry.archiveName.begin(), entry.archiveName.end());
        payload->push_back(0);
        if (!entry.isDirectory) payload->insert(payload->end(), bytes->begin(), bytes->end());
    }
    return true;
}

std::vector<uint8_t> CompressPayload(const std::vector<uint8_t>& payload, int level) {
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    std::vector<uint8_t> stream(size);
    const int result =
        compress2(stream.data(), &size, payload.data(), static_cast<uLong>(payload.size()), level);
    if (result != Z_OK) return {};
    stream.resize(size);
    return stream;
}

bool EncryptArchiveData(const std::vector<uint8_t>& data, const ArchiveOptions& options,
                        std::vector<uint8_t>* encrypted, ArchiveTrailer* trailer,
                        std::string* error) {
    std::memset(trailer, 0, sizeof *trailer);
    std::memcpy(trailer->magic, TrailerMagic, sizeof TrailerMagic);
    trailer->dataLength = data.size();
    trailer->iterationCount = options.iterationCount;
    if (options.salt.size() == sizeof trailer->salt) {
        std::memcpy(trailer->salt, options.salt.data(), sizeof trailer->salt);
    } else if (!FillSecureRandom(trailer->salt, sizeof trailer->salt)) {
        *error = "the system's secure random generator failed";
        return false;
    }

    uint8_t digest[ArchiveDigestSize];
    DeriveArchiveDigest(options.passphrase.c_str(), trailer->salt, trailer->iterationCount, digest);
    ComputeCheckValue(digest, trailer->checkValue);
    Cast5Context key;
    Cast5Cipher.keySetup(&key, digest);
    SecureWipe(digest, sizeof digest);

    const std::size_t blocks = (data.size() + BlockSize - 1) / BlockSize;
    encrypted->assign(blocks * BlockSize, 0);
    std::memcpy(encrypted->data(), data.data(), data.size());
    for (std::size_t n = 0; n < blocks; ++n) {
        uint8_t* block = encrypted->data() + n * BlockSize;
        EncryptBlock(trailer->salt, &key, static_cast<uint32_t>(n), block, block);
    }
    SecureWipe(&key, sizeof key);
    return true;
}

std::vector<uint8_t> SerializeTrailer(const ArchiveTrailer& trailer) {
    std::vector<uint8_t> bytes(TrailerSize, 0);
    std::memcpy(&bytes[TrailerMagicOffset], trailer.magic, 6);
    StoreLittleEndian32(&bytes[TrailerDataOffsetOffset], trailer.dataOffset);
    StoreLittleEndian64(&bytes[TrailerDataLengthOffset], trailer.dataLength);
    StoreLittleEndian64(&bytes[TrailerReservedOffset], trailer.reserved);
    std::memcpy(&bytes[TrailerSaltOffset], trailer.salt, 8);
    bytes[TrailerIterationCountOffset] = static_cast<uint8_t>(trailer.iterationCount);
    bytes[TrailerIterationCountOffset + 1] = static_cast<uint8_t>(trailer.iterationCount >> 8);
    std::memcpy(&bytes[TrailerCheckValueOffset], trailer.checkValue, CheckValueSize);
    return bytes;
}

bool WriteSelfContainedArchive(const std::string& stubPath,
                               const std::vector<ArchiveEntry>& entries,
                               const ArchiveOptions& options, const std::string& outputPath,
                               std::string* error) {
    std::vector<uint8_t> stub, encrypted;
    ArchiveTrailer trailer;
    if (!BuildEncryptedArchive(stubPath, entries, options, &stub, &encrypted, &trailer, error)) {
        return false;
    }
    const std::vector<uint8_t> trailerBytes = SerializeTrailer(trailer);
    return WriteFileAtomically(outputPath, {&stub, &encrypted, &trailerBytes}, error);
}

bool WriteDecoderArchive(const std::string& stubPath, const std::vector<ArchiveEntry>& entries,
                         const ArchiveOptions& options, const std::string& outputStem,
                         std::string* error) {
    std::vector<uint8_t> stub, encrypted;
    ArchiveTrailer trailer;
    if (!BuildEncryptedArchive(stubPath, entries, options, &stub, &encrypted, &trailer, error)) {
        return false;
    }
    const std::string dataPath = outputStem + DataFileSuffix;
    const std::string decoderPath = outputStem + DecoderSuffix;
    const std::vector<uint8_t> dataTrailer = SerializeTrailer(trailer);
    if (!WriteFileAtomically(dataPath, {&stub, &encrypted, &dataTrailer}, error)) return false;

    // The decoder's own trailer only says "my data is in the sibling file".
    ArchiveTrailer decoderTrailer = {};
    std::memcpy(decoderTrailer.magic, TrailerMagic, sizeof TrailerMagic);
    const std::vector<uint8_t> decoderTrailerBytes = SerializeTrailer(decoderTrailer);
    if (!WriteFileAtomically(decoderPath, {&stub, &decoderTrailerBytes}, error)) {
        std::remove(dataPath.c_str());
        return false;
    }
    return true;
}
