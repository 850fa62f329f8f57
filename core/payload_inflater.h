#pragma once

// The middle stage of the extraction: pulls decrypted bytes through the pipeline's seam (from
// the block reader) in chunks of 512, inflates them as one zlib stream and hands every inflated
// byte on, in order, through the seam (whole runs at a time: the payload writer inline, a
// stage's queue where one is installed). zlib's inflateBack inflates straight
// into a 32 KiB window, which is handed on whenever it is full; the zlib header and the
// Adler-32 trailer are read and checked here.
//
// The writer gets the output in 512-byte pieces, and the last piece made is held back until
// more output follows it or the stream has ended with a check value that holds. So a stream
// found damaged leaves written what a 512-byte output buffer handed on before the damage
// showed: every piece before the last; the last one only when it is full and the damage is a
// match reaching further back than the output (a 512-byte buffer that is full there has been
// handed on), or when the data ran out (that buffer then hands on all it holds). The writer
// lags the reader by at most the window and one piece.

#include <cstdint>

#include "core/extraction_pipeline.h"

constexpr unsigned InflateChunkSize = 512;
constexpr unsigned InflateWindowSize = 32 * 1024;  // the largest window a zlib stream names
constexpr char InflateZlibVersion[] = "1.1.3";     // zlib only compares its first character

// Runs the stream to its end. Never sets the pipeline's status; returns how the stream ended:
// - 0: the deflate data ended and the Adler-32 trailer after it matches the output;
// - ErrorOutOfMemory: the window or zlib's state could not be allocated;
// - ErrorDamagedArchive: anything else: a zlib header that is not deflate with a window of at
//   most 32 KiB, that fails its check, or that asks for a preset dictionary; damaged deflate
//   data; a trailer that does not match; data that ran out before the trailer's end (also when
//   the run was stopped by the reader or the writer).
// Nothing is read after the chunk in which the trailer ends. A stop recorded in the pipeline
// needs nothing from here: the reader then reports the end of the data, the writer ignores
// every byte, and inflating stops at the next window handed on or chunk asked for.
Status InflatePayload(ExtractionPipeline* pipeline);
