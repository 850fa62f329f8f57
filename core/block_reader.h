#pragma once

// The first stage of the extraction: the archive data read in 512-byte blocks from dataOffset
// on, each decrypted by itself and handed out one byte at a time. Each block is loaded through
// the pipeline's seam: inline the reader reads and decrypts it itself (InlineStageSeam); a
// stage may hand it over from a thread that did the same ahead of time.

#include <cstddef>
#include <cstdint>

#include "core/extraction_pipeline.h"

constexpr int EndOfData = -1;
constexpr unsigned ProgressBlockInterval = 10;  // EventProgress before blocks 0, 10, 20, ...

// The next decrypted byte (0 to 255), or EndOfData once dataLength bytes have been handed out
// or the run has stopped. Before every 10th block it sends EventProgress (done = blocks read
// so far x 512, total = dataLength, both 64-bit); a non-zero answer becomes the run's status.
// Read errors and short reads are not reported: missing bytes read as zeros before
// decryption, and the damage shows in the decompression.
int ReadArchiveByte(ExtractionPipeline* pipeline);

// Up to `capacity` bytes at once, exactly as that many ReadArchiveByte calls would hand them
// out, with the same blocks loaded and the same progress events sent at the same points; a
// run ends early only where one of those calls would have returned EndOfData, and *endOfData
// then says so. Returns the number of bytes stored at destination.
std::size_t ReadArchiveBytes(ExtractionPipeline* pipeline, uint8_t* destination,
                             std::size_t capacity, bool* endOfData);
