#include "core/block_read_ahead.h"

#include <cstring>
#include <new>

#include "core/archive_block.h"
#include "core/bounded_queue.h"
#include "core/second_thread.h"
#include "crypto/block_decryption.h"

namespace {

constexpr std::size_t ChunkBytes = std::size_t{ReadAheadChunkBlocks} * BlockSize;

}  // namespace

struct BlockReadAhead {
    // The link the read-ahead stands in front of; first, as passing a call on then takes the
    // shortest code (the program is held to its size).
    StageLink kept;

    // Read by the second thread only while it runs.
    std::FILE* archiveFile;
    const ArchiveTrailer* trailer;
    const Cast5Context* keySchedule;
    uint64_t blockCount;  // blocks to read in all

    BoundedQueue* chunks;  // ReadAheadChunks of ChunkBytes
    SecondThread* thread;

    // The reader's side.
    const uint8_t* handingOut;  // the chunk being handed out; null: none taken yet
    unsigned blocksHandedOut;   // of that chunk; ReadAheadChunkBlocks: none yet
};

namespace {

// The second thread: fills the chunks in order, each block read and decrypted as the reader
// would have done it, until every block is read or the reader stops it.
void FillChunks(void* record) {
    BlockReadAhead* readAhead = static_cast<BlockReadAhead*>(record);
    uint64_t block = 0;
    while (block < readAhead->blockCount) {
        uint8_t* target = TakeFreeSlot(readAhead->chunks);
        if (target == nullptr) return;
        for (unsigned i = 0; i < ReadAheadChunkBlocks && block < readAhead->blockCount;
             ++i, ++block) {
            // Block by block, as the reader reads: a short read leaves the rest of this block
            // zero, and the next block is read all the same.
            uint8_t* data = target + std::size_t{i} * BlockSize;
            ReadArchiveBlock(readAhead->archiveFile, readAhead->trailer, readAhead->keySchedule,
                             static_cast<uint32_t>(block), data, data);
        }
        PostFilledSlot(readAhead->chunks);
    }
}

void FreeReadAhead(BlockReadAhead* readAhead) {
    FreeBoundedQueue(readAhead->chunks);  // plain archive data, wiped
    delete readAhead;
}

// The seam while the read-ahead runs: blocks from its queue, the rest passed on to the kept link.
BlockReadAhead* ReadAheadOf(void* state) { return static_cast<BlockReadAhead*>(state); }

void TakeDecryptedBlock(ExtractionPipeline* pipeline, void* state) {
    BlockReadAhead* readAhead = ReadAheadOf(state);
    if (readAhead->blocksHandedOut == ReadAheadChunkBlocks) {
        // The chunk handed out: wiped before the second thread may fill it again.
        if (readAhead->handingOut != nullptr) GiveBackSlot(readAhead->chunks, ChunkBytes);
        readAhead->handingOut = TakeFilledSlot(readAhead->chunks);
        readAhead->blocksHandedOut = 0;
    }
    std::memcpy(pipeline->reading.plainBlock,
                readAhead->handingOut + std::size_t{readAhead->blocksHandedOut} * BlockSize,
                BlockSize);
    ++readAhead->blocksHandedOut;
}

std::size_t PassPullOn(ExtractionPipeline* pipeline, uint8_t* destination, std::size_t capacity,
                       bool* endOfData, void* state) {
    return PullThrough(ReadAheadOf(state)->kept, pipeline, destination, capacity, endOfData);
}

bool PassIsStoppedOn(const ExtractionPipeline* pipeline, void* state) {
    return IsStoppedThrough(ReadAheadOf(state)->kept, pipeline);
}

bool PassProgressOn(ExtractionPipeline* pipeline, uint64_t done, void* state) {
    return ReportProgressThrough(ReadAheadOf(state)->kept, pipeline, done);
}

void PassHandOnOn(ExtractionPipeline* pipeline, const uint8_t* bytes, std::size_t count,
                  void* state) {
    HandOnThrough(ReadAheadOf(state)->kept, pipeline, bytes, count);
}

const StageSeam ReadAheadSeam = {
    .pull = PassPullOn,
    .isStopped = PassIsStoppedOn,
    .reportProgress = PassProgressOn,
    .handOn = PassHandOnOn,
    .nextBlock = TakeDecryptedBlock,
};

}  // namespace

BlockReadAhead* StartBlockReadAhead(ExtractionPipeline* pipeline) {
    BlockReadAhead* readAhead = new (std::nothrow) BlockReadAhead{};
    if (readAhead == nullptr) return nullptr;
    readAhead->archiveFile = pipeline->reading.archiveFile;
    readAhead->trailer = pipeline->reading.trailer;
    readAhead->keySchedule = pipeline->reading.keySchedule;
    // The reader loads the block after the last byte too when the data ends on a block's end.
    readAhead->blockCount = pipeline->dataLength / BlockSize + 1;
    readAhead->blocksHandedOut = ReadAheadChunkBlocks;
    readAhead->chunks = CreateBoundedQueue(ReadAheadChunks, ChunkBytes);
    if (readAhead->chunks != nullptr) {
        // Before the thread starts, and the reader has not run yet: no other thread reads it.
        readAhead->kept = pipeline->stages;
        pipeline->stages = {&ReadAheadSeam, readAhead};
        readAhead->thread = StartSecondThread(FillChunks, readAhead);
        if (readAhead->thread == nullptr) pipeline->stages = readAhead->kept;
    }
    if (readAhead->thread == nullptr) {
        FreeReadAhead(readAhead);
        return nullptr;
    }
    return readAhead;
}

void StopBlockReadAhead(ExtractionPipeline* pipeline, BlockReadAhead* readAhead) {
    if (readAhead == nullptr) return;
    StopBoundedQueue(readAhead->chunks);  // wakes a thread waiting for a chunk
    JoinSecondThread(readAhead->thread);
    pipeline->stages = readAhead->kept;
    FreeReadAhead(readAhead);
}
