#pragma once

// The first stage of the extraction: the archive data read in 512-byte blocks from dataOffset
// on, each decrypted by itself and handed out one byte at a time.

#include "core/extraction_pipeline.h"

constexpr int EndOfData = -1;
constexpr unsigned ProgressBlockInterval = 10;  // EventProgress before blocks 0, 10, 20, ...

// The next decrypted byte (0 to 255), or EndOfData once dataLength bytes have been handed out
// or the run has stopped. Before every 10th block it sends EventProgress (done = blocks read
// so far x 512, total = dataLength, both 64-bit); a non-zero answer becomes the run's status.
// Read errors and short reads are not reported: missing bytes read as zeros before
// decryption, and the damage shows in the decompression.
int ReadArchiveByte(ExtractionPipeline* pipeline);
