#include "core/block_reader.h"

#include <algorithm>
#include <cstring>

#include "crypto/block_decryption.h"

namespace {

// Reports progress through the seam, then has the next block loaded through it.
// False when the run is stopped.
bool LoadNextBlock(ExtractionPipeline* pipeline) {
    if (pipeline->reading.blocksRead % ProgressBlockInterval == 0 &&
        !ReportProgressThrough(pipeline->stages, pipeline,
                               pipeline->reading.blocksRead * BlockSize)) {
        return false;
    }
    NextBlockThrough(pipeline->stages, pipeline);
    ++pipeline->reading.blocksRead;
    pipeline->reading.position = 0;
    return true;
}

}  // namespace

int ReadArchiveByte(ExtractionPipeline* pipeline) {
    uint8_t byte;
    bool endOfData;
    return ReadArchiveBytes(pipeline, &byte, 1, &endOfData) == 1 ? byte : EndOfData;
}

std::size_t ReadArchiveBytes(ExtractionPipeline* pipeline, uint8_t* destination,
                             std::size_t capacity, bool* endOfData) {
    std::size_t count = 0;
    while (count < capacity) {
        if (IsStoppedThrough(pipeline->stages, pipeline)) break;
        if (pipeline->reading.position == BlockSize || pipeline->reading.blocksRead == 0) {
            if (!LoadNextBlock(pipeline)) break;
        }
        const uint64_t handedOut =
            (pipeline->reading.blocksRead - 1) * BlockSize + pipeline->reading.position;
        if (handedOut == pipeline->dataLength) break;
        // The rest of the block, of the request, and of the data; a count already beyond the
        // data's length never meets it again, so it sets no limit.
        std::size_t run =
            std::min<std::size_t>(capacity - count, BlockSize - pipeline->reading.position);
        if (handedOut < pipeline->dataLength && pipeline->dataLength - handedOut < run) {
            run = static_cast<std::size_t>(pipeline->dataLength - handedOut);
        }
        std::memcpy(destination + count, pipeline->reading.plainBlock + pipeline->reading.position,
                    run);
        pipeline->reading.position += static_cast<uint32_t>(run);
        count += run;
    }
    *endOfData = count < capacity;
    return count;
}
