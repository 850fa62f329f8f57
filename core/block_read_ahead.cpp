#include "core/block_read_ahead.h"

#include <atomic>
#include <cstring>
#include <new>

#include "base/secure_wipe.h"
#include "core/second_thread.h"
#include "crypto/block_decryption.h"

namespace {

constexpr std::size_t ChunkBytes = std::size_t{ReadAheadChunkBlocks} * BlockSize;

}  // namespace

struct BlockReadAhead {
    // Read by the second thread only while it runs.
    std::FILE* archiveFile;
    const ArchiveTrailer* trailer;
    const Cast5Context* keySchedule;
    uint64_t blockCount;  // blocks to read in all

    uint8_t* chunks;                // ReadAheadChunks x ChunkBytes, used round in turn
    CountingSemaphore* freeChunks;  // chunks the second thread may fill
    CountingSemaphore* fullChunks;  // chunks filled and not yet taken
    std::atomic<bool> stopping;
    SecondThread* thread;

    // The reader's side.
    uint64_t chunksTaken;      // chunks taken so far; the last of them is being handed out
    unsigned blocksHandedOut;  // of the chunk being handed out; ReadAheadChunkBlocks: none yet
};

namespace {

uint8_t* ChunkAt(BlockReadAhead* readAhead, uint64_t chunkNumber) {
    return readAhead->chunks + (chunkNumber % ReadAheadChunks) * ChunkBytes;
}

// The second thread: fills the chunks in order, each block read and decrypted as the reader
// would have done it, until every block is read or the reader stops it.
void FillChunks(void* record) {
    BlockReadAhead* readAhead = static_cast<BlockReadAhead*>(record);
    uint64_t block = 0;
    for (uint64_t chunk = 0; block < readAhead->blockCount; ++chunk) {
        WaitCountingSemaphore(readAhead->freeChunks);
        if (readAhead->stopping.load(std::memory_order_acquire)) return;
        uint8_t* target = ChunkAt(readAhead, chunk);
        for (unsigned i = 0; i < ReadAheadChunkBlocks && block < readAhead->blockCount;
             ++i, ++block) {
            uint8_t* data = target + std::size_t{i} * BlockSize;
            std::memset(data, 0, BlockSize);
            // Block by block, as the reader reads: a short read leaves the rest of this block
            // zero, and the next block is read all the same.
            const std::size_t bytesRead = std::fread(data, 1, BlockSize, readAhead->archiveFile);
            static_cast<void>(bytesRead);
            DecryptBlock(readAhead->trailer, readAhead->keySchedule, static_cast<uint32_t>(block),
                         data, data);
        }
        PostCountingSemaphore(readAhead->fullChunks);
    }
}

void FreeReadAhead(BlockReadAhead* readAhead) {
    if (readAhead->freeChunks != nullptr) DestroyCountingSemaphore(readAhead->freeChunks);
    if (readAhead->fullChunks != nullptr) DestroyCountingSemaphore(readAhead->fullChunks);
    if (readAhead->chunks != nullptr) {
        SecureWipe(readAhead->chunks, ReadAheadChunks * ChunkBytes);  // plain archive data
        delete[] readAhead->chunks;
    }
    delete readAhead;
}

}  // namespace

BlockReadAhead* StartBlockReadAhead(std::FILE* archiveFile, const ArchiveTrailer* trailer,
                                    const Cast5Context* keySchedule, uint64_t dataLength) {
    BlockReadAhead* readAhead = new (std::nothrow) BlockReadAhead{};
    if (readAhead == nullptr) return nullptr;
    readAhead->archiveFile = archiveFile;
    readAhead->trailer = trailer;
    readAhead->keySchedule = keySchedule;
    // The reader loads the block after the last byte too when the data ends on a block's end.
    readAhead->blockCount = dataLength / BlockSize + 1;
    readAhead->blocksHandedOut = ReadAheadChunkBlocks;
    readAhead->chunks = new (std::nothrow) uint8_t[ReadAheadChunks * ChunkBytes];
    // One count more than chunks: StopBlockReadAhead gives one to wake the thread.
    readAhead->freeChunks = CreateCountingSemaphore(ReadAheadChunks, ReadAheadChunks + 1);
    readAhead->fullChunks = CreateCountingSemaphore(0, ReadAheadChunks);
    if (readAhead->chunks != nullptr && readAhead->freeChunks != nullptr &&
        readAhead->fullChunks != nullptr) {
        readAhead->thread = StartSecondThread(FillChunks, readAhead);
    }
    if (readAhead->thread == nullptr) {
        FreeReadAhead(readAhead);
        return nullptr;
    }
    return readAhead;
}

void TakeDecryptedBlock(BlockReadAhead* readAhead, uint8_t* plain) {
    if (readAhead->blocksHandedOut == ReadAheadChunkBlocks) {
        if (readAhead->chunksTaken != 0) {
            // The chunk handed out: wiped before the second thread may fill it again.
            SecureWipe(ChunkAt(readAhead, readAhead->chunksTaken - 1), ChunkBytes);
            PostCountingSemaphore(readAhead->freeChunks);
        }
        WaitCountingSemaphore(readAhead->fullChunks);
        ++readAhead->chunksTaken;
        readAhead->blocksHandedOut = 0;
    }
    const uint8_t* chunk = ChunkAt(readAhead, readAhead->chunksTaken - 1);
    std::memcpy(plain, chunk + std::size_t{readAhead->blocksHandedOut} * BlockSize, BlockSize);
    ++readAhead->blocksHandedOut;
}

void StopBlockReadAhead(BlockReadAhead* readAhead) {
    if (readAhead == nullptr) return;
    readAhead->stopping.store(true, std::memory_order_release);
    PostCountingSemaphore(readAhead->freeChunks);  // wakes a thread waiting for a chunk
    JoinSecondThread(readAhead->thread);
    FreeReadAhead(readAhead);
}
