#pragma once

// The archive's blocks read and decrypted ahead of the reader on a second thread, so that
// decryption overlaps decompression and writing. The blocks come out in order, exactly as
// the reader would have read and decrypted them itself (a short read leaves zeros); events
// stay with the reader, on the run's own thread. At most ReadAheadChunks x ReadAheadChunkBlocks
// blocks are held.

#include <cstdint>
#include <cstdio>

#include "base/archive_trailer.h"
#include "crypto/cast5.h"

constexpr unsigned ReadAheadChunkBlocks = 64;  // blocks read and handed over at a time
constexpr unsigned ReadAheadChunks = 8;

struct BlockReadAhead;

// Starts reading blocks 0, 1, 2, ... from archiveFile (positioned at the data), up to the one
// that holds the byte after dataLength. The file, trailer and key schedule must outlive
// StopBlockReadAhead; the key schedule is only read. Null when no second thread or buffer
// could be had: the reader then reads and decrypts by itself.
BlockReadAhead* StartBlockReadAhead(std::FILE* archiveFile, const ArchiveTrailer* trailer,
                                    const Cast5Context* keySchedule, uint64_t dataLength);

// Copies the next decrypted block (512 bytes) to plain, waiting for it if need be. Never asked
// for more blocks than StartBlockReadAhead reads.
void TakeDecryptedBlock(BlockReadAhead* readAhead, uint8_t* plain);

// Stops the second thread (it finishes at most the chunk it is on), waits for it, wipes every
// block it held and frees it all. Null does nothing.
void StopBlockReadAhead(BlockReadAhead* readAhead);
