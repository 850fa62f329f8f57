#include <windows.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/path_buffer_size.h"
#include "base/secure_wipe.h"
#include "core/buffered_output_file.h"
#include "core/file_system.h"
#include "win32/new_output_file.h"
#include "win32/run_folders.h"
#include "win32/windows_family.h"

// The stream opens the file again by its path; the pin keeps that path on this very file, and
// the pin's own open never follows a link (NT; 95, 98 and Me have none).
OutputFile* CreateNewOutputFile(const char* path, HANDLE* pin) {
    const DWORD flags = IsWindowsNt() ? FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT
                                      : FILE_ATTRIBUTE_NORMAL;
    *pin = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                       flags, nullptr);
    if (*pin == INVALID_HANDLE_VALUE) return nullptr;
    OutputFile* file = AdoptOutputStream(std::fopen(path, "wb"));
    if (file == nullptr) {
        CloseHandle(*pin);
        *pin = INVALID_HANDLE_VALUE;
        DeleteFileA(path);  // made by this call: no file is left that nobody recorded
    }
    return file;
}

namespace {

OutputFile* OpenFileForWritingWin32(const FileSystem* self, const char* path) {
    if (!ReadyToChange(self, path)) return nullptr;
    HANDLE* runPin = FilePin(self);
    HANDLE pin;
    OutputFile* file = CreateNewOutputFile(path, runPin != nullptr ? runPin : &pin);
    if (file != nullptr && runPin == nullptr) CloseHandle(pin);
    return file;
}

std::size_t WriteFileWin32(const FileSystem*, OutputFile* file, const uint8_t* bytes,
                           std::size_t count) {
    return WriteBufferedOutput(file, bytes, count);
}

bool CloseFileWin32(const FileSystem*, OutputFile* file) { return CloseBufferedOutputFile(file); }

bool CreateDirectoryWin32(const FileSystem* self, const char* path) {
    if (!ReadyToChange(self, path) || CreateDirectoryA(path, nullptr) == FALSE) return false;
    HoldFolder(self, path);  // a link put in its place later is never entered
    return true;
}

bool RemoveDirectoryWin32(const FileSystem* self, const char* path) {
    if (!ReadyToChange(self, path)) return false;
    ReleaseFolder(self, path);  // its own hold would keep it
    return RemoveDirectoryA(path) != FALSE;
}

// A read-only file goes too, as it does on POSIX: the only ones the core deletes are its own
// and the moved-aside copies of files the user agreed to replace.
bool DeleteFileWin32(const FileSystem* self, const char* path) {
    if (!ReadyToChange(self, path)) return false;
    if (DeleteFileA(path) != FALSE) return true;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
        return false;
    }
    if (SetFileAttributesA(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) ==
        FALSE) {
        return false;
    }
    if (DeleteFileA(path) != FALSE) return true;
    SetFileAttributesA(path, attributes);  // still there: leave it as it was
    return false;
}

bool PathExistsWin32(const FileSystem*, const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// A run's folder is held from this first look on; a junction there is none of its folders.
bool DirectoryExistsWin32(const FileSystem* self, const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           HoldFolder(self, path);
}

bool RenameFileWin32(const FileSystem* self, const char* from, const char* to) {
    if (!ReadyToChange(self, from) || !ReadyToChange(self, to)) return false;
    const DWORD attributes = GetFileAttributesA(from);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    return MoveFileA(from, to) != FALSE;
}

// Appends one code point as UTF-8; false when it does not fit with the terminator.
bool AppendUtf8(uint32_t code, char* text, std::size_t size, std::size_t* length) {
    char bytes[4];
    std::size_t count;
    if (code < 0x80) {
        bytes[0] = static_cast<char>(code);
        count = 1;
    } else if (code < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
        count = 2;
    } else if (code < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (code >> 12));
        bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
        count = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (code >> 18));
        bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
        count = 4;
    }
    if (*length + count >= size) return false;
    for (std::size_t i = 0; i < count; ++i) text[(*length)++] = bytes[i];
    return true;
}

// The ANSI calls hand the system the path converted from the ANSI code page, dropping or
// replacing what is not a whole character (a lone lead byte of a double-byte code page): the
// name is checked as that text, and a name that does not convert strictly is refused. A system that
// ignores MB_ERR_INVALID_CHARS converts as its file calls do, so the text checked is still theirs.
bool NameAsSeenWin32(const FileSystem*, const char* name, char* text, std::size_t size) {
    const int length = lstrlenA(name);
    if (length == 0) {
        if (size == 0) return false;
        text[0] = '\0';
        return true;
    }
    WCHAR wide[MAX_PATH * 2];
    const int units =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, length, wide, MAX_PATH * 2);
    if (units <= 0) return false;
    std::size_t written = 0;
    for (int i = 0; i < units; ++i) {
        uint32_t code = wide[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (wide[i + 1] - 0xDC00u);
            ++i;
        }
        if (!AppendUtf8(code, text, size, &written)) {
            SecureWipe(wide, sizeof wide);
            return false;
        }
    }
    SecureWipe(wide, sizeof wide);
    text[written] = '\0';
    return true;
}

// Streams belong to the NT family; on Windows 95/98/Me a name with ':' is not even valid.
bool SystemHasStreams() { return IsWindowsNt(); }

// "PATH:Zone.Identifier"; false when it does not fit the ANSI calls' 260 characters (such a
// file then goes unmarked: the ANSI calls cannot name its stream).
bool ZoneStreamName(const char* path, char (&stream)[PathBufferSize]) {
    static const char suffix[] = ":Zone.Identifier";
    const std::size_t length = std::strlen(path);
    if (!SystemHasStreams() || length + sizeof suffix > sizeof stream) return false;
    std::memcpy(stream, path, length);
    std::memcpy(stream + length, suffix, sizeof suffix);
    return true;
}

// Through the C runtime, like the output files: no calls beyond those the program imports.
std::size_t ReadZoneMarkWin32(const FileSystem*, const char* path, uint8_t* buffer,
                              std::size_t capacity) {
    char stream[PathBufferSize];
    if (!ZoneStreamName(path, stream)) return 0;
    std::FILE* file = std::fopen(stream, "rb");
    if (file == nullptr) return 0;
    const long long length = _filelengthi64(_fileno(file));
    std::size_t size = 0;
    if (length > 0 && static_cast<unsigned long long>(length) > capacity) {
        size = capacity + 1;  // too large to take: the caller needs to know only that
    } else if (length > 0) {
        size = static_cast<std::size_t>(length);
        if (std::fread(buffer, 1, size, file) != size) size = 0;  // never a part of it
    }
    std::fclose(file);
    return size;
}

bool WriteZoneMarkWin32(const FileSystem*, const char* path, const uint8_t* bytes,
                        std::size_t count) {
    char stream[PathBufferSize];
    if (!ZoneStreamName(path, stream)) return false;
    std::FILE* file = std::fopen(stream, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes, 1, count, file) == count;
    // Flushed on its own: Wine's fclose drops the error of its last write.
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    return written && flushed && closed;
}

bool DeleteZoneMarkWin32(const FileSystem*, const char* path) {
    char stream[PathBufferSize];
    return ZoneStreamName(path, stream) && DeleteFileA(stream) != FALSE;
}

// The journal's reads, writes and flushes are kernel32's own; the program imports none of them,
// so they are looked up once, in the library every process has.
using ReadFileFunction = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
using WriteFileFunction = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using FlushFileBuffersFunction = BOOL(WINAPI*)(HANDLE);

struct KernelFileFunctions {
    ReadFileFunction readFile;
    WriteFileFunction writeFile;
    FlushFileBuffersFunction flushFileBuffers;
};

const KernelFileFunctions& Kernel() {
    static KernelFileFunctions functions;
    if (functions.flushFileBuffers == nullptr) {
        const HMODULE kernel = GetModuleHandleA("kernel32.dll");
        functions.readFile = reinterpret_cast<ReadFileFunction>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "ReadFile")));
        functions.writeFile = reinterpret_cast<WriteFileFunction>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "WriteFile")));
        functions.flushFileBuffers = reinterpret_cast<FlushFileBuffersFunction>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "FlushFileBuffers")));
    }
    return functions;
}

DWORD NoLinkFlag() { return IsWindowsNt() ? FILE_FLAG_OPEN_REPARSE_POINT : 0; }

}  // namespace

struct JournalFile {
    HANDLE handle;
    char path[PathBufferSize];
};

namespace {

// Opened with no sharing at all: while this process lives no other opens it, and the system
// lets it go however the process ends.
JournalFile* OpenJournalWin32(const FileSystem* self, const char* path, bool createNew,
                              JournalOpening* outcome) {
    *outcome = JournalFailed;
    JournalFile* journal = static_cast<JournalFile*>(std::calloc(1, sizeof(JournalFile)));
    if (journal == nullptr || !ReadyToChange(self, path)) {
        std::free(journal);
        return nullptr;
    }
    lstrcpynA(journal->path, path, PathBufferSize);
    journal->handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  createNew ? CREATE_NEW : OPEN_EXISTING,
                                  FILE_ATTRIBUTE_HIDDEN | NoLinkFlag(), nullptr);
    const DWORD reason = GetLastError();
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        *outcome = JournalForeign;  // a link is opened itself, never what it leads to
    } else if (journal->handle != INVALID_HANDLE_VALUE) {
        *outcome = JournalOpened;
        return journal;
    } else if (reason == ERROR_SHARING_VIOLATION) {
        *outcome = JournalBusy;
    } else if (attributes == INVALID_FILE_ATTRIBUTES) {
        *outcome = createNew ? JournalFailed : JournalMissing;
    } else if (createNew) {
        *outcome = JournalTaken;
    }
    if (journal->handle != INVALID_HANDLE_VALUE) CloseHandle(journal->handle);
    std::free(journal);
    return nullptr;
}

std::size_t ReadJournalWin32(const FileSystem*, JournalFile* journal, uint8_t* buffer,
                             std::size_t capacity) {
    DWORD got = 0;
    return Kernel().readFile(journal->handle, buffer, static_cast<DWORD>(capacity), &got,
                             nullptr) != FALSE
               ? got
               : 0;
}

bool AppendJournalWin32(const FileSystem*, JournalFile* journal, const uint8_t* bytes,
                        std::size_t count) {
    DWORD put = 0;
    return Kernel().writeFile(journal->handle, bytes, static_cast<DWORD>(count), &put, nullptr) !=
               FALSE &&
           put == count;
}

bool FlushJournalWin32(const FileSystem*, JournalFile* journal) {
    return Kernel().flushFileBuffers(journal->handle) != FALSE;
}

// With no sharing the journal cannot be deleted while open: it goes right after.
void CloseJournalWin32(const FileSystem*, JournalFile* journal, bool remove) {
    CloseHandle(journal->handle);
    if (remove) DeleteFileA(journal->path);
    SecureWipe(journal, sizeof *journal);
    std::free(journal);
}

bool FlushFileWin32(const FileSystem* self, const char* path) {
    if (!ReadyToChange(self, path)) return false;
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, NoLinkFlag(), nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool flushed = Kernel().flushFileBuffers(file) != FALSE;
    CloseHandle(file);
    return flushed;
}

bool SetHiddenWin32(const FileSystem* self, const char* path, bool hidden) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !ReadyToChange(self, path)) return false;
    const DWORD wanted = hidden ? attributes | FILE_ATTRIBUTE_HIDDEN
                                : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN);
    return wanted != attributes &&
           SetFileAttributesA(path, wanted != 0 ? wanted : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

}  // namespace

// Output files are the C runtime's buffered streams (ANSI paths as they are).
const FileSystem PlatformFileSystem = {
    .createDirectory = CreateDirectoryWin32,
    .removeDirectory = RemoveDirectoryWin32,
    .openFileForWriting = OpenFileForWritingWin32,
    .writeFile = WriteFileWin32,
    .closeFile = CloseFileWin32,
    .deleteFile = DeleteFileWin32,
    .pathExists = PathExistsWin32,
    .directoryExists = DirectoryExistsWin32,
    .renameFile = RenameFileWin32,
    .nameAsSeen = NameAsSeenWin32,
    .reservesDeviceNames = true,
    .readZoneMark = ReadZoneMarkWin32,
    .writeZoneMark = WriteZoneMarkWin32,
    .deleteZoneMark = DeleteZoneMarkWin32,
    .context = nullptr,
    .openJournal = OpenJournalWin32,
    .readJournal = ReadJournalWin32,
    .appendJournal = AppendJournalWin32,
    .flushJournal = FlushJournalWin32,
    .closeJournal = CloseJournalWin32,
    .flushFile = FlushFileWin32,
    .setHidden = SetHiddenWin32,
};
