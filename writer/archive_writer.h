#pragma once

// Writes archives: payload records, one zlib stream, padding to whole blocks, block encryption
// with numbers from 0, the check value and the trailer. Used by the qra tool and by tests.
// An archive is streamed: stub, then the encrypted data as it is compressed, then the trailer,
// in buffers of bounded size whatever the size of the files.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/archive_trailer.h"
#include "writer/output_file.h"

struct ArchiveEntry {
    std::string archiveName;       // stored name: code-page bytes, '\\' between levels
    bool isDirectory = false;      // a directory's entry must come before anything inside it
    std::string sourcePath;        // file whose bytes are the content; empty: use `content`
    std::vector<uint8_t> content;  // content when sourcePath is empty
};

struct ArchiveOptions {
    std::string passphrase;  // the bytes hashed, as the Windows field hands them over
    uint16_t iterationCount = 65535;
    int compressionLevel = 9;   // zlib level 0-9
    std::vector<uint8_t> salt;  // 8 bytes; empty: drawn from the system's secure generator
    unsigned threads = 1;       // pieces of the payload compressed at once
    // Called as the files' bytes are read, with the count so far.
    std::function<void(uint64_t bytesRead)> progress;
};

// The decrypted payload of entries: records back to back (8-byte size, name, zero, content).
// Fails (false, *error set) when a source file cannot be read.
bool BuildPayloadRecords(const std::vector<ArchiveEntry>& entries, std::vector<uint8_t>* payload,
                         std::string* error);

// Compresses a payload into one zlib stream at the given level, as the archive writers do
// (independent pieces, any number of threads giving the same bytes).
std::vector<uint8_t> CompressPayload(const std::vector<uint8_t>& payload, int level,
                                     unsigned threads = 1);

// Encrypts `data` (padded with zeros to whole 512-byte blocks) under the passphrase into
// *encrypted, and fills the trailer: magic, dataLength = data.size(), salt, iterationCount,
// checkValue; dataOffset 0 and reserved 0 (the caller places the data). Fails only when no
// salt can be drawn.
bool EncryptArchiveData(const std::vector<uint8_t>& data, const ArchiveOptions& options,
                        std::vector<uint8_t>* encrypted, ArchiveTrailer* trailer,
                        std::string* error);

// The 44 stored bytes of a trailer.
std::vector<uint8_t> SerializeTrailer(const ArchiveTrailer& trailer);

// Streams stub + encrypted data + trailer (dataOffset = stub size, dataLength = the zlib
// stream's size) into an open output file; the caller commits or discards it.
bool StreamSelfContainedArchive(const std::string& stubPath,
                                const std::vector<ArchiveEntry>& entries,
                                const ArchiveOptions& options, OutputFile* output,
                                std::string* error);

// Streams a decoder file: the stub and a trailer whose dataOffset is 0.
bool StreamDecoderFile(const std::string& stubPath, OutputFile* output, std::string* error);

// stub + encrypted data + trailer, into outputPath or, for StandardOutputName, to standard
// output, through OpenOutputFile's temporary name.
bool WriteSelfContainedArchive(const std::string& stubPath,
                               const std::vector<ArchiveEntry>& entries,
                               const ArchiveOptions& options, const std::string& outputPath,
                               std::string* error);

// Decoder layout: NAME.decoder.qra.exe (the stub and a trailer whose dataOffset is 0) and its
// data file NAME.qra.exe (a self-contained archive of the entries). `outputStem` is NAME with
// its folder. Both files are written or neither is left behind.
bool WriteDecoderArchive(const std::string& stubPath, const std::vector<ArchiveEntry>& entries,
                         const ArchiveOptions& options, const std::string& outputStem,
                         std::string* error);

// The same into the two open output files (the data file and the decoder), committing both
// or discarding both.
bool StreamDecoderArchive(const std::string& stubPath, const std::vector<ArchiveEntry>& entries,
                          const ArchiveOptions& options, OutputFile* data, OutputFile* decoder,
                          std::string* error);
