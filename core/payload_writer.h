#pragma once

// The last stage of the extraction: parses the decompressed payload, a stream of records
// back to back (core/payload_record.h), and creates their directories and files under the
// output directory.

#include <cstddef>
#include <cstdint>

#include "core/extraction_pipeline.h"
#include "core/payload_record.h"

// Consumes one decompressed byte; ignored once the run has stopped. Every outcome is in the
// pipeline and in the events sent:
// - before each item EventItem (the path built from the record, its kind and size), and
//   before each file EventCollision (that path proposed, the path to write chosen by the
//   handler; nameReserved when the file's own name names a device where device names are
//   reserved; createdItems and fileSystem for moving a replaced file aside); a non-zero answer
//   becomes the run's status, except AnswerSkipItem, which passes the item over (no directory
//   made, no file opened, the file's content consumed and dropped) and goes on with the next
//   record;
// - every directory this run creates and every file it opens goes on createdItems; a
//   directory that was there already is not recorded;
// - each file, once closed, gets the pipeline's zoneMark (MarkCreatedFile);
// - failures set the status and send EventError:
//   ErrorBufferTooSmall (the record name): output directory + name reach 260 characters, or
//     the name does not end within the 263-byte name field;
//   ErrorCannotCreateFile (the record name): a name whose bytes the file system cannot convert
//     (nameAsSeen), or that leaves the output directory (LeavesOutputDirectory), both on the
//     converted text; where device names are reserved, a directory or folder naming a device;
//   ErrorCannotCreateFile (the path chosen): where device names are reserved, a chosen path
//     whose last component still names a device;
//   ErrorCannotCreateFile (the path tried): a file that cannot be created, written or closed,
//     or a directory that cannot be created and is not there either;
//   ErrorOutOfMemory (the path): what was just created cannot be recorded (it is removed).
void WritePayloadByte(uint8_t byte, ExtractionPipeline* pipeline);

// The same as count calls of WritePayloadByte, one for each byte in order; a run of content
// goes to the output file in one write.
void WritePayloadBytes(const uint8_t* bytes, std::size_t count, ExtractionPipeline* pipeline);

// True between records: no header begun, no file content outstanding.
bool PayloadAtRecordBoundary(const ExtractionPipeline* pipeline);

// Closes a file left open by a stream that stopped inside its content; the file stays on the
// created list. A failing close stops the run with ErrorCannotCreateFile unless it has
// stopped already.
void CloseUnfinishedOutputFile(ExtractionPipeline* pipeline);
