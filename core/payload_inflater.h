#pragma once

// The middle stage of the extraction: pulls decrypted bytes from the block reader in chunks of
// 512, inflates them as one zlib stream and pushes every inflated byte, in order, into the
// payload writer, in the 512-byte pieces a 512-byte output buffer gives (whole runs at a time:
// ReadArchiveBytes and WritePayloadBytes).

#include <cstdint>

#include "core/extraction_pipeline.h"

constexpr unsigned InflateChunkSize = 512;
constexpr uint32_t LargestGrowthBufferSize = 8u * 1024 * 1024;  // output room when zlib is stuck
// Output room zlib gets for a whole input chunk; a multiple of the chunk size.
constexpr unsigned WideOutputSize = 64 * InflateChunkSize;
constexpr char InflateZlibVersion[] = "1.1.3";  // zlib only compares its first character

// Runs the stream to its end. Never sets the pipeline's status; returns how the stream ended:
// - 0: it reached its end (Z_STREAM_END);
// - ErrorOutOfMemory: zlib could not allocate its state;
// - ErrorDamagedArchive: anything else: damaged data, data that ran out before the end (also
//   when the run was stopped by the reader or the writer), more output after the data's end
//   than the growth buffers hold, or a growth buffer that could not be allocated.
// A stop recorded in the pipeline needs nothing from here: the reader then reports the end of
// the data, the writer ignores every byte, and the stream runs out.
Status InflatePayload(ExtractionPipeline* pipeline);
