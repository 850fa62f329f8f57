#pragma once

// One whole extraction: open the archive at its data, run reader, inflate and writer, tear
// everything down.

#include "base/archive_trailer.h"
#include "base/status_codes.h"
#include "core/created_items.h"
#include "core/file_system.h"
#include "core/status_event.h"
#include "crypto/cast5.h"

// Extracts the archive at archivePath into outputDirectory (which ends with a separator).
// Returns 0 or the run's first non-zero status; createdItems then holds everything the run
// created, for the caller to settle by that status (SettleCreatedItems). Besides the statuses of
// the reader and the writer (a handler's answer, ErrorBufferTooSmall, ErrorCannotCreateFile,
// ErrorOutOfMemory), each sent as EventError by whoever recorded it, the run fails with
// EventError naming the archive path:
// - ErrorCannotOpenArchive: the archive cannot be opened again or moved to its data; nothing
//   else happens;
// - ErrorDamagedArchive: the zlib stream does not reach its end within dataLength, does not
//   inflate, or ends inside a record;
// - ErrorOutOfMemory: zlib cannot allocate its state.
// Every run that got as far as reading ends with EventProgress done = total = dataLength, its
// answer ignored. Every file the run creates carries the Zone.Identifier mark of the archive
// file, or when it has none that of executablePath (the decoder the user started; null when
// the archive is the executable itself).
Status RunExtraction(const ArchiveTrailer* trailer, const Cast5Context* keySchedule,
                     CreatedItemList* createdItems, const char* archivePath,
                     const char* outputDirectory, StatusHandler handler, void* handlerContext,
                     const FileSystem* fileSystem = &PlatformFileSystem,
                     const char* executablePath = nullptr);
