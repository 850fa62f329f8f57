#pragma once

// The archive's blocks read and decrypted ahead of the reader on a second thread, so that
// decryption overlaps decompression and writing. A stage on the pipeline's seam
// (core/extraction_pipeline.h): it loads each block the reader asks for from its queue, exactly
// as the reader would have read and decrypted it itself (a short read leaves zeros), and passes
// everything else on to the link it replaced, so events stay where they were. At most
// ReadAheadChunks x ReadAheadChunkBlocks blocks are held.

#include "core/extraction_pipeline.h"

constexpr unsigned ReadAheadChunkBlocks = 64;  // blocks read and handed over at a time
constexpr unsigned ReadAheadChunks = 8;

struct BlockReadAhead;

// Installs the read-ahead on the pipeline's seam and starts reading blocks 0, 1, 2, ... from
// reading.archiveFile (positioned at the data), up to the one that holds the byte after
// dataLength, before any block has been loaded. The file, trailer and key schedule must outlive
// StopBlockReadAhead; the key schedule is only read. Null when no second thread or buffer could
// be had: nothing is installed, and the reader reads and decrypts by itself.
BlockReadAhead* StartBlockReadAhead(ExtractionPipeline* pipeline);

// Stops the second thread (it finishes at most the chunk it is on), waits for it, puts back the
// link the read-ahead replaced, wipes every block it held and frees it all. Whatever was
// installed over the read-ahead must be gone by then. Null does nothing.
void StopBlockReadAhead(ExtractionPipeline* pipeline, BlockReadAhead* readAhead);
