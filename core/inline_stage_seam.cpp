// The stages joined on one thread: this file alone knows the reader and the writer.
#include <cstring>

#include "core/block_reader.h"
#include "core/extraction_pipeline.h"
#include "core/payload_writer.h"
#include "core/regular_file.h"
#include "crypto/block_decryption.h"

namespace {

std::size_t PullFromReader(ExtractionPipeline* pipeline, uint8_t* destination, std::size_t capacity,
                           bool* endOfData, void*) {
    return ReadArchiveBytes(pipeline, destination, capacity, endOfData);
}

bool IsRunStopped(const ExtractionPipeline* pipeline, void*) {
    return pipeline->status != StatusOk;
}

bool SendReadProgress(ExtractionPipeline* pipeline, uint64_t done, void*) {
    StatusEvent event{};
    event.kind = EventProgress;
    event.progress.done = done;
    event.progress.total = pipeline->dataLength;
    const Status answer = SendStatusEvent(pipeline, event);
    if (answer != StatusOk) pipeline->status = answer;
    return answer == StatusOk;
}

void WriteInflated(ExtractionPipeline* pipeline, const uint8_t* bytes, std::size_t count, void*) {
    WritePayloadBytes(bytes, count, pipeline);
}

// The next block read from the archive file (at its position) and decrypted.
void ReadBlockItself(ExtractionPipeline* pipeline, void*) {
    std::memset(pipeline->reading.rawBlock, 0, BlockSize);
    // A short read at the end of the file leaves the rest of the block zero; the count is
    // deliberately not examined.
    const std::size_t bytesRead =
        ReadFileBytes(pipeline->reading.archiveFile, pipeline->reading.rawBlock, BlockSize);
    static_cast<void>(bytesRead);
    // Block numbers are 32-bit in the block format.
    DecryptBlock(pipeline->reading.trailer, pipeline->reading.keySchedule,
                 static_cast<uint32_t>(pipeline->reading.blocksRead), pipeline->reading.rawBlock,
                 pipeline->reading.plainBlock);
}

}  // namespace

const StageSeam InlineStageSeam = {
    .pull = PullFromReader,
    .isStopped = IsRunStopped,
    .reportProgress = SendReadProgress,
    .handOn = WriteInflated,
    .nextBlock = ReadBlockItself,
};
