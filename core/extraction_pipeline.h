#pragma once

// The one record that the block reader, the decompression and the payload writer share during
// a run, in parts by the thread that owns each. RunExtraction creates it empty (zeros and the
// inline seam), fills it, and owns it and its block buffers.

#include <cstddef>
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

struct ExtractionPipeline;

// Where the stages of a run meet: the inflater pulls its input through it and hands its output
// on through it; the block reader asks it whether the run has stopped, sends its progress through
// it and has each block loaded through it. None of them knows what stands behind it: on one thread
// it is the run itself (InlineStageSeam); a stage that puts itself in between installs its own
// table over its own state for as long as it runs, and passes what it does not handle itself on
// to the link it replaced, with that link's state. So stages chain, and a new one changes no
// other. Every function gets, last, the state of the stage whose table it is in (last, so that
// one that only passes a call on can hand its own arguments straight over).
struct StageSeam {
    // Up to capacity bytes of decrypted archive data (ReadArchiveBytes); *endOfData says the
    // data has ended or the run stopped.
    std::size_t (*pull)(ExtractionPipeline* pipeline, uint8_t* destination, std::size_t capacity,
                        bool* endOfData, void* state);
    // True once the run is stopped: no more input is to be handed out.
    bool (*isStopped)(const ExtractionPipeline* pipeline, void* state);
    // Progress of the reading (done of dataLength); false once the run is stopped.
    bool (*reportProgress)(ExtractionPipeline* pipeline, uint64_t done, void* state);
    // Inflated bytes (at most HandOnLimit at a time), in order.
    void (*handOn)(ExtractionPipeline* pipeline, const uint8_t* bytes, std::size_t count,
                   void* state);
    // Block number reading.blocksRead of the archive data, decrypted, into reading.plainBlock.
    void (*nextBlock)(ExtractionPipeline* pipeline, void* state);
};

// One table and the state its functions get: the stage installed last (the pipeline's
// `stages`), or the one a stage stands in front of and passes on to.
struct StageLink {
    const StageSeam* seam;
    void* state;  // null for InlineStageSeam
};

constexpr unsigned HandOnLimit = 32 * 1024;  // the inflater's window

// The run on its own thread: input from the block reader, its status says whether it has
// stopped, progress goes to the handler (a non-zero answer becoming the run's status), the
// output to the payload writer, each block read from the archive file and decrypted.
extern const StageSeam InlineStageSeam;

// Calls through a link, its state handed to its table.
inline std::size_t PullThrough(const StageLink& link, ExtractionPipeline* pipeline,
                               uint8_t* destination, std::size_t capacity, bool* endOfData) {
    return link.seam->pull(pipeline, destination, capacity, endOfData, link.state);
}
inline bool IsStoppedThrough(const StageLink& link, const ExtractionPipeline* pipeline) {
    return link.seam->isStopped(pipeline, link.state);
}
inline bool ReportProgressThrough(const StageLink& link, ExtractionPipeline* pipeline,
                                  uint64_t done) {
    return link.seam->reportProgress(pipeline, done, link.state);
}
inline void HandOnThrough(const StageLink& link, ExtractionPipeline* pipeline, const uint8_t* bytes,
                          std::size_t count) {
    link.seam->handOn(pipeline, bytes, count, link.state);
}
inline void NextBlockThrough(const StageLink& link, ExtractionPipeline* pipeline) {
    link.seam->nextBlock(pipeline, link.state);
}

// Bytes of the name field: a name of up to 262 bytes and its terminating zero.
constexpr unsigned NameFieldSize = 263;

// The reading side: the block reader's own. Only the thread that inflates touches it: the
// run's own thread, or the inflate stage's while that is installed (the read-ahead's thread
// takes copies of what it needs before it starts).
struct PipelineReading {
    std::FILE* archiveFile;           // positioned at dataOffset when the run starts
    const ArchiveTrailer* trailer;    // handed to the block decryption
    const Cast5Context* keySchedule;  // handed to the block decryption
    uint64_t blocksRead;              // blocks read so far; its low 32 bits number the next one
    uint32_t position;                // next byte of plainBlock to hand out, 0 to 512
    uint8_t* plainBlock;              // the current decrypted block, 512 bytes
    uint8_t* rawBlock;                // the current block as read, 512 bytes
};

struct ExtractionPipeline {
    // Set up before the inflating starts and only read while it runs, by every thread.
    uint64_t dataLength;  // bytes to hand out before the end of the data
    // How the reader and the inflater reach the rest of the run: the stage installed last. A
    // stage installs its link before its thread starts and puts back the one it replaced once
    // the thread has ended.
    StageLink stages = {&InlineStageSeam, nullptr};

    PipelineReading reading;

    // Everything below is the run's own thread's.

    // 0 while the run goes on; the first non-zero status stays and stops everything. A stage
    // never touches it: the stage has its own stop, which the seam reports.
    Status status;

    // Writer
    OutputFile* outputFile;           // the file being written, or null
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

    // Events, sent from this thread alone (a stage queues its progress for it)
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
