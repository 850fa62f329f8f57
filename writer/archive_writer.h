#pragma once

// Writes archives: payload records, one zlib stream, padding to whole blocks, block encryption
// with numbers from 0, the check value and the trailer. Used by the qra tool and by tests.

#include <cstdint>
#include <string>
#include <vector>

#include "base/archive_trailer.h"

// Each archive file is written under its name with this suffix and renamed when whole, so that
// a failure (or qra, on a signal, removing it) leaves no half-written archive.
constexpr char PartialFileSuffix[] = ".partial";

// The output name that means standard output, as tools take "-".
constexpr char StandardOutputName[] = "-";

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
};

// The decrypted payload of entries: records back to back (8-byte size, name, zero, content).
// Fails (false, *error set) when a source file cannot be read.
bool BuildPayloadRecords(const std::vector<ArchiveEntry>& entries, std::vector<uint8_t>* payload,
                         std::string* error);

// Compresses a payload into one zlib stream at the given level.
std::vector<uint8_t> CompressPayload(const std::vector<uint8_t>& payload, int level);

// Encrypts `data` (padded with zeros to whole 512-byte blocks) under the passphrase into
// *encrypted, and fills the trailer: magic, dataLength = data.size(), salt, iterationCount,
// checkValue; dataOffset 0 and reserved 0 (the caller places the data). Fails only when no
// salt can be drawn.
bool EncryptArchiveData(const std::vector<uint8_t>& data, const ArchiveOptions& options,
                        std::vector<uint8_t>* encrypted, ArchiveTrailer* trailer,
                        std::string* error);

// The 44 stored bytes of a trailer.
std::vector<uint8_t> SerializeTrailer(const ArchiveTrailer& trailer);

// stub + encrypted data + trailer (dataOffset = stub size, dataLength = payload size), into
// outputPath or, for StandardOutputName, to standard output.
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
