/*
 * Builds archives as a chain of byte sinks. StreamRecords turns the entries into payload records
 * and pushes them into a PieceCompressor, whose zlib output goes to a BlockEncryptingSink, which
 * passes encrypted chunks to the output file. PrepareKey must run before the encryption, because
 * it fills the salt that the block encryption reads from the trailer. The trailer is written last,
 * since the length of the compressed data is known only once both stages have been finished.
 * Failures travel back through the chain as false with the error text set, and the functions that
 * open or commit output files then discard them.
 */
#include "writer/archive_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "base/secure_wipe.h"
#include "core/archive_names.h"
#include "core/payload_record.h"
#include "crypto/block_decryption.h"
#include "crypto/cipher_descriptor.h"
#include "crypto/key_derivation.h"
#include "writer/block_encryption.h"
#include "writer/piece_compression.h"
#include "writer/secure_random.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr uint64_t LargestDataOffset = 0x7FFFFFFF;  // used as a signed 32-bit seek position
constexpr std::size_t ReadChunk = 256 * 1024;
// At 512 bytes a block this is 2048 blocks, so a full buffer can be encrypted and written without
// leaving a partial block behind.
constexpr std::size_t EncryptedChunk = 1u << 20;  // a whole number of blocks

using ByteSink = std::function<bool(const uint8_t* bytes, std::size_t size, std::string* error)>;

// A file read in chunks; refuses anything but a regular file (a FIFO swapped in would block).
class SourceFile {
   public:
    SourceFile() = default;
    ~SourceFile() {
        // This also covers a failed Open: a file that was opened but then refused as not regular
        // still has its descriptor here.
        if (descriptor_ >= 0) Close();
    }
    // A copy would hold the same descriptor, and both objects would close it.
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Type and size are taken from the open descriptor rather than from the path, so they describe
    // the very file that Read will use, even if the path is replaced meanwhile.
    bool Open(const std::string& path, uint64_t* size, std::string* error) {
#ifdef _WIN32
        descriptor_ = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
        struct _stati64 status;
        const bool measured = descriptor_ >= 0 && _fstati64(descriptor_, &status) == 0;
        const bool regular = measured && (status.st_mode & _S_IFMT) == _S_IFREG;
#else
        // O_NONBLOCK lets the open of a FIFO return at once, so that the check below can refuse
        // it; for regular files it changes nothing here.
        descriptor_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat status;
        const bool measured = descriptor_ >= 0 && fstat(descriptor_, &status) == 0;
        const bool regular = measured && S_ISREG(status.st_mode);
#endif
        if (!measured) {
            *error = "cannot open '" + path + "': " + std::strerror(errno);
            return false;
        }
        if (!regular) {
            *error = "cannot read '" + path + "': it is not a regular file";
            return false;
        }
        *size = static_cast<uint64_t>(status.st_size);
        return true;
    }

    // Bytes read into `buffer` (0 at the end), or -1 with errno set.
    long Read(uint8_t* buffer, std::size_t size) {
        for (;;) {
#ifdef _WIN32
            const long got = _read(descriptor_, buffer, static_cast<unsigned>(size));
#else
            const long got = static_cast<long>(read(descriptor_, buffer, size));
#endif
            // A read interrupted by a signal before any byte arrived is tried again; any other
            // failure is returned with errno still set for the caller's message.
            if (got >= 0 || errno != EINTR) return got;
        }
    }

   private:
    void Close() {
#ifdef _WIN32
        _close(descriptor_);
#else
        close(descriptor_);
#endif
        descriptor_ = -1;
    }
    int descriptor_ = -1;
};

// A file "a.txt" of 3 bytes gives 14 bytes: the size 3 as eight little-endian bytes, the five of
// the name and the closing zero. For a directory the size field holds DirectoryMarker and `size`
// is ignored.
bool SendRecordHeader(const ArchiveEntry& entry, uint64_t size, const ByteSink& sink,
                      std::string* error) {
    std::vector<uint8_t> header(8);
    StoreLittleEndian64(header.data(), entry.isDirectory ? DirectoryMarker : size);
    header.insert(header.end(), entry.archiveName.begin(), entry.archiveName.end());
    header.push_back(0);
    return sink(header.data(), header.size(), error);
}

// The payload records of `entries`, in order, into `sink`; a file's content is read in
// chunks, its size taken when it is opened.
bool StreamRecords(const std::vector<ArchiveEntry>& entries,
                   const std::function<void(uint64_t)>& progress, const ByteSink& sink,
                   std::string* error) {
    std::vector<uint8_t> buffer(ReadChunk);
    // Counts bytes read from source files only. Content held in memory is not included, so a total
    // to compare the progress with must leave it out too.
    uint64_t bytesRead = 0;
    for (const ArchiveEntry& entry : entries) {
        if (entry.isDirectory || entry.sourcePath.empty()) {
            if (!SendRecordHeader(entry, entry.content.size(), sink, error)) return false;
            // A directory's record ends with its header; only a file held in memory has content to
            // follow.
            if (!entry.isDirectory && !sink(entry.content.data(), entry.content.size(), error)) {
                return false;
            }
            continue;
        }
        SourceFile file;
        uint64_t size = 0;
        if (!file.Open(entry.sourcePath, &size, error)) return false;
        if (!SendRecordHeader(entry, size, sink, error)) return false;
        // Exactly the size announced in the header is sent. A file of 600 KiB takes at least three
        // reads, the last asking for no more than what is left, so bytes appended after the
        // opening are not read and cannot run into the next record.
        for (uint64_t left = size; left > 0;) {
            const std::size_t wanted =
                left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
            const long got = file.Read(buffer.data(), wanted);
            if (got < 0) {
                *error = "cannot read '" + entry.sourcePath + "': " + std::strerror(errno);
                return false;
            }
            // The header has already gone out with the larger size, so the record cannot be
            // completed and the whole archive has to fail.
            if (got == 0) {
                *error = "'" + entry.sourcePath + "' became shorter while it was read";
                return false;
            }
            if (!sink(buffer.data(), static_cast<std::size_t>(got), error)) return false;
            left -= static_cast<uint64_t>(got);
            bytesRead += static_cast<uint64_t>(got);
            if (progress) progress(bytesRead);
        }
    }
    return true;
}

// The trailer's salt, count and check value, and the key they give.
bool PrepareKey(const ArchiveOptions& options, ArchiveTrailer* trailer, Cast5Context* key,
                std::string* error) {
    // Clears dataOffset, dataLength and reserved as well; the callers fill in what they know of
    // these after the encryption.
    std::memset(trailer, 0, sizeof *trailer);
    std::memcpy(trailer->magic, TrailerMagic, sizeof TrailerMagic);
    trailer->iterationCount = options.iterationCount;
    // Only a salt of exactly the trailer's size is taken; with any other length, empty included, a
    // random one is drawn.
    if (options.salt.size() == sizeof trailer->salt) {
        std::memcpy(trailer->salt, options.salt.data(), sizeof trailer->salt);
    } else if (!FillSecureRandom(trailer->salt, sizeof trailer->salt)) {
        *error = "the system's secure random generator failed";
        return false;
    }
    // The check value and the cipher key both come from this digest, which depends on the
    // passphrase, the salt and the count, so the latter two must be in the trailer by now. The
    // digest is wiped once the key is set up.
    uint8_t digest[ArchiveDigestSize];
    DeriveArchiveDigest(options.passphrase.c_str(), trailer->salt, trailer->iterationCount, digest);
    ComputeCheckValue(digest, trailer->checkValue);
    Cast5Cipher.keySetup(key, digest);
    SecureWipe(digest, sizeof digest);
    return true;
}

// Gathers the zlib stream into whole blocks, encrypts each under its number and hands the
// encrypted bytes on in chunks of EncryptedChunk.
class BlockEncryptingSink {
   public:
    // The trailer and the key are referred to, not copied: both must outlive the sink, and the
    // salt must not change while it is in use.
    BlockEncryptingSink(const ArchiveTrailer& trailer, const Cast5Context* key, ByteSink out)
        : trailer_(trailer), key_(key), out_(std::move(out)), buffer_(EncryptedChunk) {}
    // The buffer holds unencrypted compressed data until Flush encrypts it in place, and an
    // archive that fails midway can leave some there.
    ~BlockEncryptingSink() { SecureWipe(buffer_.data(), buffer_.size()); }
    BlockEncryptingSink(const BlockEncryptingSink&) = delete;
    BlockEncryptingSink& operator=(const BlockEncryptingSink&) = delete;

    bool Write(const uint8_t* bytes, std::size_t size, std::string* error) {
        // Counted before any padding, so that length() gives the zlib stream's true size for the
        // trailer.
        length_ += size;
        while (size > 0) {
            const std::size_t room = buffer_.size() - fill_;
            const std::size_t taken = size < room ? size : room;
            std::memcpy(buffer_.data() + fill_, bytes, taken);
            fill_ += taken;
            bytes += taken;
            size -= taken;
            // Flushing as soon as the buffer is full keeps room above zero on the next turn, so
            // the loop always advances.
            if (fill_ == buffer_.size() && !Flush(error)) return false;
        }
        return true;
    }

    // Pads the last block with zeros and writes what is left.
    bool Finish(std::string* error) {
        // Rounds up to a whole block: 1000 bytes become (1000 + 511) / 512 * 512 = 1024, with 24
        // zeros added. A multiple of 512, including 0, stays as it is. Call Finish once, after the
        // last Write, or the zeros would end up in the middle of the data.
        const std::size_t padded = (fill_ + BlockSize - 1) / BlockSize * BlockSize;
        std::memset(buffer_.data() + fill_, 0, padded - fill_);
        fill_ = padded;
        return Flush(error);
    }

    uint64_t length() const { return length_; }

   private:
    // Expects fill_ to be a multiple of BlockSize, which a full buffer and the padding in Finish
    // both ensure. Block numbers run on from one flush to the next: a first full buffer takes 0 to
    // 2047 and the next begins at 2048.
    bool Flush(std::string* error) {
        for (std::size_t at = 0; at < fill_; at += BlockSize) {
            // The cipher takes a 32-bit number, and 2^32 blocks of 512 bytes make 2 TiB. The
            // counter has 64 bits so that it can step past the last valid number and be caught
            // here instead of wrapping to 0 and using numbers twice.
            if (blockNumber_ > 0xFFFFFFFFull) {
                *error = "the archive's data would pass the 2 TiB its block numbers reach";
                return false;
            }
            uint8_t* block = buffer_.data() + at;
            EncryptBlock(trailer_.salt, key_, static_cast<uint32_t>(blockNumber_), block, block);
            ++blockNumber_;
        }
        const bool ok = out_(buffer_.data(), fill_, error);
        fill_ = 0;
        return ok;
    }

    const ArchiveTrailer& trailer_;
    const Cast5Context* key_;
    ByteSink out_;
    std::vector<uint8_t> buffer_;
    std::size_t fill_ = 0;
    uint64_t blockNumber_ = 0;
    uint64_t length_ = 0;
};

// The sink keeps the bare pointer, so the output file must outlive it.
ByteSink SinkInto(OutputFile* output) {
    return [output](const uint8_t* bytes, std::size_t size, std::string* error) {
        return WriteOutputFile(output, bytes, size, error);
    };
}

// Copies the stub into the output; *size is its size.
bool StreamStub(const std::string& stubPath, OutputFile* output, uint64_t* size,
                std::string* error) {
    SourceFile stub;
    if (!stub.Open(stubPath, size, error)) return false;
    // The size becomes the trailer's dataOffset. An offset of 0 says that the data is in the
    // sibling file, so an empty stub would make a self-contained archive look like a decoder.
    if (*size == 0 || *size > LargestDataOffset) {
        *error = "the stub '" + stubPath + "' is empty or too large";
        return false;
    }
    std::vector<uint8_t> buffer(ReadChunk);
    for (uint64_t left = *size; left > 0;) {
        // Asks for a full buffer even when less is left, so that a stub that has grown can show up
        // as a read larger than `left`.
        const long got = stub.Read(buffer.data(), buffer.size());
        if (got < 0) {
            *error = "cannot read the stub '" + stubPath + "': " + std::strerror(errno);
            return false;
        }
        if (got == 0 || static_cast<uint64_t>(got) > left) {
            *error = "the stub '" + stubPath + "' changed size while it was read";
            return false;
        }
        if (!WriteOutputFile(output, buffer.data(), static_cast<std::size_t>(got), error)) {
            return false;
        }
        left -= static_cast<uint64_t>(got);
    }
    return true;
}

bool StreamTrailer(const ArchiveTrailer& trailer, OutputFile* output, std::string* error) {
    const std::vector<uint8_t> bytes = SerializeTrailer(trailer);
    return WriteOutputFile(output, bytes.data(), bytes.size(), error);
}

}  // namespace

// Collects in memory the same records that the archive writers stream. After a failure *payload
// may hold the records gathered so far.
bool BuildPayloadRecords(const std::vector<ArchiveEntry>& entries, std::vector<uint8_t>* payload,
                         std::string* error) {
    payload->clear();
    return StreamRecords(
        entries, nullptr,
        [payload](const uint8_t* bytes, std::size_t size, std::string*) {
            payload->insert(payload->end(), bytes, bytes + size);
            return true;
        },
        error);
}

// An empty result means failure, with the reason dropped: even an empty payload compresses to a
// zlib stream with a header.
std::vector<uint8_t> CompressPayload(const std::vector<uint8_t>& payload, int level,
                                     unsigned threads) {
    std::vector<uint8_t> stream;
    if (level < 0 || level > 9) return stream;
    PieceCompressor compressor(level, threads,
                               [&stream](const uint8_t* bytes, std::size_t size, std::string*) {
                                   stream.insert(stream.end(), bytes, bytes + size);
                                   return true;
                               });
    std::string error;
    if (!compressor.Write(payload.data(), payload.size(), &error) || !compressor.Finish(&error)) {
        stream.clear();
    }
    return stream;
}

bool EncryptArchiveData(const std::vector<uint8_t>& data, const ArchiveOptions& options,
                        std::vector<uint8_t>* encrypted, ArchiveTrailer* trailer,
                        std::string* error) {
    Cast5Context key;
    if (!PrepareKey(options, trailer, &key, error)) return false;
    encrypted->clear();
    bool ok;
    {
        BlockEncryptingSink sink(*trailer, &key,
                                 [encrypted](const uint8_t* bytes, std::size_t size, std::string*) {
                                     encrypted->insert(encrypted->end(), bytes, bytes + size);
                                     return true;
                                 });
        ok = sink.Write(data.data(), data.size(), error) && sink.Finish(error);
        trailer->dataLength = sink.length();
    }
    SecureWipe(&key, sizeof key);
    return ok;
}

// Fields are stored one at a time at fixed offsets, so neither the padding of the struct nor the
// byte order of the machine reaches the file.
std::vector<uint8_t> SerializeTrailer(const ArchiveTrailer& trailer) {
    std::vector<uint8_t> bytes(TrailerSize, 0);
    std::memcpy(&bytes[TrailerMagicOffset], trailer.magic, 6);
    StoreLittleEndian32(&bytes[TrailerDataOffsetOffset], trailer.dataOffset);
    StoreLittleEndian64(&bytes[TrailerDataLengthOffset], trailer.dataLength);
    StoreLittleEndian64(&bytes[TrailerReservedOffset], trailer.reserved);
    std::memcpy(&bytes[TrailerSaltOffset], trailer.salt, 8);
    // Low byte first: a count of 1000 (0x03E8) is stored as E8 03.
    bytes[TrailerIterationCountOffset] = static_cast<uint8_t>(trailer.iterationCount);
    bytes[TrailerIterationCountOffset + 1] = static_cast<uint8_t>(trailer.iterationCount >> 8);
    std::memcpy(&bytes[TrailerCheckValueOffset], trailer.checkValue, CheckValueSize);
    return bytes;
}

bool StreamSelfContainedArchive(const std::string& stubPath,
                                const std::vector<ArchiveEntry>& entries,
                                const ArchiveOptions& options, OutputFile* output,
                                std::string* error) {
    // Checked before the stub is copied, so a wrong level fails with nothing written.
    if (options.compressionLevel < 0 || options.compressionLevel > 9) {
        *error = "compression failed (level must be 0 to 9)";
        return false;
    }
    uint64_t stubSize = 0;
    if (!StreamStub(stubPath, output, &stubSize, error)) return false;
    ArchiveTrailer trailer;
    Cast5Context key;
    if (!PrepareKey(options, &trailer, &key, error)) return false;
    bool ok;
    {
        // Declared before the compressor, whose callback refers to it, so that it is destroyed
        // after it.
        BlockEncryptingSink encrypting(trailer, &key, SinkInto(output));
        PieceCompressor compressor(
            options.compressionLevel, options.threads,
            [&encrypting](const uint8_t* bytes, std::size_t size, std::string* failure) {
                return encrypting.Write(bytes, size, failure);
            });
        // The order matters: compressor.Finish may still send bytes into the encrypting sink, so
        // the padding can only be added after it. The first step to fail skips the rest.
        ok = StreamRecords(
                 entries, options.progress,
                 [&compressor](const uint8_t* bytes, std::size_t size, std::string* failure) {
                     return compressor.Write(bytes, size, failure);
                 },
                 error) &&
             compressor.Finish(error) && encrypting.Finish(error);
        trailer.dataLength = encrypting.length();
    }
    SecureWipe(&key, sizeof key);
    if (!ok) return false;
    // The cast loses nothing, because StreamStub has refused sizes above LargestDataOffset.
    trailer.dataOffset = static_cast<uint32_t>(stubSize);
    return StreamTrailer(trailer, output, error);
}

bool StreamDecoderFile(const std::string& stubPath, OutputFile* output, std::string* error) {
    uint64_t stubSize = 0;
    if (!StreamStub(stubPath, output, &stubSize, error)) return false;
    // The decoder's own trailer only says "my data is in the sibling file".
    ArchiveTrailer trailer = {};
    std::memcpy(trailer.magic, TrailerMagic, sizeof TrailerMagic);
    return StreamTrailer(trailer, output, error);
}

bool WriteSelfContainedArchive(const std::string& stubPath,
                               const std::vector<ArchiveEntry>& entries,
                               const ArchiveOptions& options, const std::string& outputPath,
                               std::string* error) {
    OutputFile output;
    if (!OpenOutputFile(outputPath, &output, error)) return false;
    if (!StreamSelfContainedArchive(stubPath, entries, options, &output, error)) {
        DiscardOutputFile(&output);
        return false;
    }
    return CommitOutputFile(&output, error);
}

bool WriteDecoderArchive(const std::string& stubPath, const std::vector<ArchiveEntry>& entries,
                         const ArchiveOptions& options, const std::string& outputStem,
                         std::string* error) {
    OutputFile data, decoder;
    if (!OpenOutputFile(outputStem + DataFileSuffix, &data, error)) return false;
    // If the second file cannot be opened, the first is given up here; once both are open,
    // StreamDecoderArchive takes care of them.
    if (!OpenOutputFile(outputStem + DecoderSuffix, &decoder, error)) {
        DiscardOutputFile(&data);
        return false;
    }
    return StreamDecoderArchive(stubPath, entries, options, &data, &decoder, error);
}

bool StreamDecoderArchive(const std::string& stubPath, const std::vector<ArchiveEntry>& entries,
                          const ArchiveOptions& options, OutputFile* data, OutputFile* decoder,
                          std::string* error) {
    // Neither file is committed until both have been written in full, so a failure while streaming
    // leaves only uncommitted files to discard.
    bool ok = StreamSelfContainedArchive(stubPath, entries, options, data, error) &&
              StreamDecoderFile(stubPath, decoder, error) && CommitOutputFile(data, error);
    if (ok && !CommitOutputFile(decoder, error)) {
        // Neither is left without the other.
        std::remove(data->path.c_str());
        ok = false;
    }
    // Reached on success as well, when both files are already committed.
    DiscardOutputFile(data);
    DiscardOutputFile(decoder);
    return ok;
}
