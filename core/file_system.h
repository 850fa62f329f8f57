#pragma once

// Everything the extraction core does to disk goes through this table, so the core stays
// portable and a test can put a failing disk underneath it. Paths are ANSI text below 260
// characters; both '\\' and '/' separate directory levels on every platform.

#include <cstddef>
#include <cstdint>

struct OutputFile;  // an open output file; only the table's own functions look inside

struct FileSystem {
    // Creates one directory (its parent must exist). True only when this call created it:
    // false for a directory that was there already, a missing parent or any other failure.
    bool (*createDirectory)(const char* path);
    // Removes an empty directory; false when it is not empty, missing or in use.
    bool (*removeDirectory)(const char* path);
    // Creates a file, or empties an existing one, for binary writing; null on failure.
    OutputFile* (*openFileForWriting)(const char* path);
    // Writes count bytes (buffered); returns how many were written, fewer only when writing
    // failed.
    std::size_t (*writeFile)(OutputFile* file, const uint8_t* bytes, std::size_t count);
    // Flushes and closes; false when buffered bytes could not be written. The file is closed
    // either way.
    bool (*closeFile)(OutputFile* file);
    // Deletes a file, a read-only one too; false when it is missing or in use.
    bool (*deleteFile)(const char* path);
    // True when a file or directory exists at the path.
    bool (*pathExists)(const char* path);
    // True only when a directory exists at the path (false for a file).
    bool (*directoryExists)(const char* path);
    // Renames a file within its folder; false when `from` is a directory, `to` exists or the
    // move fails.
    bool (*renameFile)(const char* from, const char* to);
    // A record name as this file system will see it, into `text` (`size` bytes, zero at the
    // end): UTF-8 after the conversion it applies to paths, or the bytes as they are where the
    // system takes bytes. False when the bytes are not a complete, valid text of the code page
    // it reads them in, or the text does not fit. Null in a table that takes bytes as they are.
    // The name checks run on this text, since a converted name can hold separators and dots
    // that its bytes do not show, and a byte like '\\' can be part of a character.
    bool (*nameAsSeen)(const char* name, char* text, std::size_t size);
    // True when a device name (CON, aux.c, COM1.log) opens the device rather than a file, as on
    // Windows; elsewhere such a name is a file like any other.
    bool reservesDeviceNames;

    // The mark a download carries: the Zone.Identifier stream of a file. Where there are no
    // streams (Windows 95/98/Me, FAT, POSIX) a file has no mark and none can be written.
    //
    // Reads the mark of the file at path into buffer and returns its size in bytes; a number
    // above capacity (buffer untouched) when it is larger; 0 when the file has no mark or it
    // cannot be read.
    std::size_t (*readZoneMark)(const char* path, uint8_t* buffer, std::size_t capacity);
    // Gives the file at path the mark `bytes`, replacing any it had; true only when every byte
    // was written. A failed write may leave part of it: deleteZoneMark removes that.
    bool (*writeZoneMark)(const char* path, const uint8_t* bytes, std::size_t count);
    // Removes the mark of the file at path, leaving the file; false when there was none.
    bool (*deleteZoneMark)(const char* path);
};

// The table of the platform the program was built for: the ANSI Win32 calls on Windows,
// POSIX elsewhere.
extern const FileSystem PlatformFileSystem;
