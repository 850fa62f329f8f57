#pragma once

// The one synchronous callback through which the extraction core reports to its user
// interface: progress, the item about to be created, the name to write a file under, errors.

#include <cstdint>

#include "base/status_codes.h"

struct CreatedItemList;
struct FileSystem;

enum StatusEventKind : int32_t {
    EventProgress = 0,  // progress.done of progress.total bytes
    EventItem = 1,      // item.path is about to be created
    EventCollision =
        4,           // collision.chosenPath receives the path to write collision.proposedPath to
    EventError = 5,  // the run stops with error.code; error.subject names what failed
};

struct ProgressFields {
    uint64_t done;   // bytes processed
    uint64_t total;  // bytes in all
};

struct ItemFields {
    const char* path;     // full path of the directory or file about to be created
    uint64_t size;        // a file's content bytes; 0 for a directory
    int32_t isDirectory;  // 1 for a directory, 0 for a file
    // 1 when the record's name began with separators, dropped to keep it inside the output
    // directory (DropLeadingSeparators); a front end may say so.
    int32_t leadingSeparatorsDropped;
};

struct CollisionFields {
    const char* proposedPath;  // full path built from the record
    char* chosenPath;          // 260 characters; a handler answering 0 leaves a whole path here
    // 1 when proposedPath names a device where the file system reserves device names (aux.c on
    // Windows): it cannot be used, another name must be chosen. A chosen path that still names
    // a device is refused.
    int32_t nameReserved;
    // The run's list and the file system it writes through. A handler whose user agrees to
    // replace the file at the chosen path moves that file aside with them
    // (MoveAsideExistingFile), so that a failed run puts it back.
    CreatedItemList* createdItems;
    const FileSystem* fileSystem;
};

struct ErrorFields {
    const char* subject;  // the name or path concerned
    Status code;
    // Where the record the run was at begins in the decompressed data, in bytes from its start:
    // where to look when the data turns out damaged.
    uint64_t recordOffset;
    // 1 when the record's name does not end within its field: the data itself is damaged, and
    // the subject is no name worth showing.
    int32_t nameUnended;
};

// Built on the producer's stack for one call; the handler keeps no pointer into it.
struct StatusEvent {
    int32_t kind;
    union alignas(8) {
        ProgressFields progress;
        ItemFields item;
        CollisionFields collision;
        ErrorFields error;
    };
};

static_assert(alignof(StatusEvent) == 8, "the kind-specific part is 8-byte aligned");

// The answer to EventItem or EventCollision that passes the item over and goes on: a directory
// is not made, a file is not opened and its content is read and dropped.
constexpr Status AnswerSkipItem = 1;

// 0: go on. AnswerSkipItem: see above. Any other answer to EventProgress, EventItem or
// EventCollision becomes the run's status and stops it; the answer to EventError is ignored (the
// error is already recorded). Kinds a handler does not know are answered with 0.
using StatusHandler = Status (*)(const StatusEvent* event, void* context);
