// The stages joined on one thread: this file alone knows the reader and the writer.
#include "core/archive_block.h"
#include "core/block_reader.h"
#include "core/extraction_pipeline.h"
#include "core/payload_writer.h"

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
    // Block numbers are 32-bit in the block format.
    ReadArchiveBlock(pipeline->reading.archiveFile, pipeline->reading.trailer,
                     pipeline->reading.keySchedule,
                     static_cast<uint32_t>(pipeline->reading.blocksRead),
                     pipeline->reading.rawBlock, pipeline->reading.plainBlock);
}

}  // namespace

const StageSeam InlineStageSeam = {
    .pull = PullFromReader,
    .isStopped = IsRunStopped,
    .reportProgress = SendReadProgress,
    .handOn = WriteInflated,
    .nextBlock = ReadBlockItself,
};
