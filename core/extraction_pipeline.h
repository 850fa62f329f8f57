#pragma once

// The one record that the block reader, the decompression and the payload writer share during
// a run. RunExtraction creates it zero-filled, fills it, and owns it and its block buffers.

#include <cstdint>
#include <cstdio>

#include "base/archive_trailer.h"
#include "base/path_buffer_size.h"
#include "base/status_codes.h"
#include "core/created_items.h"
#include "core/file_system.h"
#include "core/status_event.h"
#include "core/zone_mark.h"
#include "crypto/cast5.h"

struct BlockReadAhead;
struct InflateStage;

// Bytes of the name field: a name of up to 262 bytes and its terminating zero.
constexpr unsigned NameFieldSize = 263;

struct ExtractionPipeline {
    // Reader (outputFile, the one writer field here, is the file being written)
    std::FILE* archiveFile;           // positioned at dataOffset when the run starts
    OutputFile* outputFile;           // writer: the file being written, or null
    const ArchiveTrailer* trailer;    // handed to the block decryption
    const Cast5Context* keySchedule;  // handed to the block decryption
    uint64_t blocksRead;              // blocks read so far; its low 32 bits number the next one
    uint32_t position;                // next byte of plainBlock to hand out, 0 to 512
    uint64_t dataLength;              // bytes to hand out before the end of the data
    uint8_t* plainBlock;              // the current decrypted block, 512 bytes
    uint8_t* rawBlock;                // the current block as read, 512 bytes
    BlockReadAhead* readAhead;        // null: the reader reads and decrypts each block itself
    // Non-null while inflate runs on a stage of its own: the reader and the inflater then run on
    // the stage's thread and report through it (core/inflate_stage.h), never to the handler.
    InflateStage* inflateStage;

    // Shared: 0 while the run goes on; the first non-zero status stays and stops everything.
    // With an inflate stage only the run's own thread touches it (the stage has its stop).
    Status status;

    // Writer
    bool headerMode;                  // a record header is being received
    char name[NameFieldSize];         // name of the current record
    uint64_t recordSize;              // size field of the current record
    uint64_t written;                 // content bytes written to outputFile
    uint64_t headerCount;             // header bytes of the current record received
    const char* outputDirectory;      // ends with a separator
    CreatedItemList* createdItems;    // everything created in this run
    char outputPath[PathBufferSize];  // path of outputFile, named when writing it fails
    const FileSystem* fileSystem;     // where directories and files are made
    const ZoneMark* zoneMark;         // the archive's mark for every file made, or null
    uint64_t payloadBytes;            // decompressed bytes taken so far
    uint64_t recordStart;             // where the current record began in them

    // Shared
    StatusHandler handler;    // receives every StatusEvent
    void* handlerContext;     // passed back to handler
    const char* archivePath;  // named when the archive data turns out damaged
};

// Sends one event to the pipeline's handler and returns its answer (0 without a handler).
Status SendStatusEvent(ExtractionPipeline* pipeline, const StatusEvent& event);

// Records code as the run's status and sends EventError with subject, unless the run has
// already stopped: the first status stays and is reported once.
// nameUnended: the current record's name does not end within its field (ErrorFields).
void FailPipeline(ExtractionPipeline* pipeline, Status code, const char* subject,
                  bool nameUnended = false);
