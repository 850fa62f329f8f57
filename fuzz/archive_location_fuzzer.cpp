// Archive location and trailer reading from arbitrary file contents, in every layout: a
// self-contained archive, a decoder with its data file (present, missing, a folder, or a
// decoder itself), a suffix in other letter cases, a path too long to open. FindArchive must
// agree with a reading of the same files written here from the rules of the format.

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "core/archive_location.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_inputs.h"
#include "tests/support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

struct Expected {
    bool found = false;
    std::string archivePath;
    FuzzBytes trailer;  // the 44 stored bytes
    ArchiveLocationError error{};
    std::string path;         // the file at fault
    bool folderSeen = false;  // a folder was opened: how it reads is the platform's business
};

uint64_t Le(const uint8_t* bytes, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

std::size_t FindIgnoringCase(const std::string& text, const std::string& pattern) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    for (std::size_t at = 0; at + pattern.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; i < pattern.size() && same; ++i) {
            same = lower(text[at + i]) == lower(pattern[i]);
        }
        if (same) return at;
    }
    return std::string::npos;
}

// The rules: read the last 44 bytes of the file; a zero offset with the magic is a decoder,
// whose data file is its name with the first ".decoder.qra.exe" (any case) cut to ".qra.exe".
Expected Model(const std::string& folder, const std::map<std::string, FuzzBytes>& files,
               const std::string& folderName, const std::string& start) {
    Expected expected;
    std::string name = start;
    FuzzBytes trailer(TrailerSize, 0);
    for (;;) {
        const std::string path = folder + name;
        if (path.size() >= PathBufferSize || (files.count(name) == 0 && name != folderName)) {
            expected.error = ArchiveLocationError::CannotOpen;
            expected.path = path;
            return expected;
        }
        if (name == folderName) {
            expected.folderSeen = true;
            return expected;
        }
        const FuzzBytes& bytes = files.at(name);
        trailer.assign(TrailerSize, 0);
        if (bytes.size() >= TrailerSize) trailer.assign(bytes.end() - TrailerSize, bytes.end());
        const bool magic = std::memcmp(trailer.data(), "ZEMQRA", 6) == 0;
        if (!magic) {
            trailer.assign(TrailerSize, 0);
            break;
        }
        if (Le(&trailer[6], 4) != 0) break;
        const std::size_t at = FindIgnoringCase(path, DecoderSuffix);
        if (at == std::string::npos) {
            expected.error = ArchiveLocationError::DecoderWithoutSuffix;
            expected.path = path;
            return expected;
        }
        name = (path.substr(0, at) + DataFileSuffix).substr(folder.size());
    }
    if (std::memcmp(trailer.data(), "ZEMQRA", 6) != 0) {
        expected.error = ArchiveLocationError::NotValid;
        expected.path = folder + name;
        return expected;
    }
    expected.found = true;
    expected.archivePath = folder + name;
    expected.trailer = trailer;
    return expected;
}

FuzzBytes StoredTrailer(const ArchiveTrailer& trailer) {
    FuzzBytes bytes(TrailerSize);
    std::memcpy(&bytes[0], trailer.magic, 6);
    const uint64_t fields[] = {trailer.dataOffset, trailer.dataLength, trailer.reserved};
    const int widths[] = {4, 8, 8};
    std::size_t at = 6;
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < widths[f]; ++i)
            bytes[at++] = static_cast<uint8_t>(fields[f] >> (8 * i));
    }
    std::memcpy(&bytes[at], trailer.salt, 8);
    at += 8;
    bytes[at++] = static_cast<uint8_t>(trailer.iterationCount);
    bytes[at++] = static_cast<uint8_t>(trailer.iterationCount >> 8);
    std::memcpy(&bytes[at], trailer.checkValue, 8);
    return bytes;
}

const std::string& Folder() {
    static TempDirectory folder;  // files are made anew for every input
    return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::vector<LocationLayout>& layouts = LocationLayouts();
    const LocationLayout& layout = layouts[data[0] % layouts.size()];
    const std::string& folder = Folder();
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
        fs::remove_all(entry.path(), ignored);
    }

    std::map<std::string, FuzzBytes> files;
    const std::vector<FuzzBytes> contents = DecodeLocationContents(data, size, layout);
    for (std::size_t i = 0; i < layout.files.size(); ++i) {
        files[layout.files[i]] = contents[i];
        WriteFileBytes(folder + layout.files[i], contents[i]);
    }
    if (!layout.folder.empty()) MakeDirectory(folder + layout.folder);

    const std::string start = folder + layout.start;
    ArchiveTrailer trailer;
    char archivePath[PathBufferSize];
    ArchiveLocationFailure failure;
    std::memset(&failure, 0x5A, sizeof failure);
    const bool found = FindArchive(start.c_str(), &trailer, archivePath, &failure);
    const Expected expected = Model(folder, files, layout.folder, layout.start);

    if (expected.folderSeen) {
        // A folder cannot be read as an archive: refused as unreadable or as not valid.
        Require(!found && (failure.error == ArchiveLocationError::CannotOpen ||
                           failure.error == ArchiveLocationError::NotValid),
                "a folder named like the data file was taken for an archive");
        return 0;
    }
    Require(found == expected.found, "found or not, unlike the rules say", [&] {
        return found ? std::string(archivePath) : std::to_string(static_cast<int>(failure.error));
    });
    if (found) {
        Require(expected.archivePath == archivePath, "another archive path",
                [&] { return archivePath; });
        Require(StoredTrailer(trailer) == expected.trailer, "another trailer");
        return 0;
    }
    Require(failure.error == expected.error, "another reason", [&] {
        return std::to_string(static_cast<int>(failure.error)) + " instead of " +
               std::to_string(static_cast<int>(expected.error));
    });
    Require(std::memchr(failure.path, 0, sizeof failure.path) != nullptr,
            "path at fault without its terminator");
    // A path too long for the buffer is given cut short rather than overrun it.
    const std::string shown = failure.path;
    Require(expected.path.compare(0, shown.size(), shown) == 0 &&
                (shown == expected.path || shown.size() == PathBufferSize - 1),
            "another path at fault", [&] { return shown; });
    return 0;
}
