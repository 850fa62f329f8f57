#include "core/archive_location.h"

#include <cstdio>
#include <cstring>

#include "core/bounded_format.h"
#include "core/regular_file.h"
#include "core/trailer_reader.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(const char* text, const char* pattern) {
    for (; *pattern != '\0'; ++text, ++pattern) {
        if (LowerAscii(*text) != LowerAscii(*pattern)) return false;
    }
    return true;
}

void Fail(ArchiveLocationFailure* failure, ArchiveLocationError error, const char* path) {
    std::memset(failure, 0, sizeof *failure);
    failure->error = error;
    FormatBounded(failure->path, sizeof failure->path, "%s", path);
}

}  // namespace

const char* FindNoCase(const char* text, const char* pattern) {
    const std::size_t textLength = std::strlen(text);
    const std::size_t patternLength = std::strlen(pattern);
    if (patternLength > textLength) return nullptr;
    for (std::size_t at = 0; at <= textLength - patternLength; ++at) {
        if (StartsWithNoCase(text + at, pattern)) return text + at;
    }
    return nullptr;
}

bool FindArchive(const char* executablePath, ArchiveTrailer* trailer, char* archivePath,
                 ArchiveLocationFailure* failure) {
    std::memset(trailer, 0, sizeof *trailer);
    archivePath[0] = '\0';
    char path[PathBufferSize];
    if (std::strlen(executablePath) >= sizeof path) {
        // A cut-off path could name some other file: report it as unreadable instead.
        Fail(failure, ArchiveLocationError::CannotOpen, executablePath);
        return false;
    }
    std::memcpy(path, executablePath, std::strlen(executablePath) + 1);

    for (;;) {
        std::FILE* file = OpenRegularFileForReading(path);
        if (file == nullptr) {
            Fail(failure, ArchiveLocationError::CannotOpen, path);
            return false;
        }
        ReadTrailer(file, trailer);
        std::fclose(file);
        if (trailer->dataOffset != 0 || !HasTrailerMagic(*trailer)) break;

        // A decoder: its data lives in the sibling file. Each pass shortens the path, so the
        // loop ends.
        const char* suffix = FindNoCase(path, DecoderSuffix);
        if (suffix == nullptr) {
            Fail(failure, ArchiveLocationError::DecoderWithoutSuffix, path);
            return false;
        }
        std::memcpy(path + (suffix - path), DataFileSuffix, sizeof DataFileSuffix);
    }

    if (!HasTrailerMagic(*trailer)) {
        Fail(failure, ArchiveLocationError::NotValid, path);
        return false;
    }
    std::memcpy(archivePath, path, std::strlen(path) + 1);
    return true;
}
