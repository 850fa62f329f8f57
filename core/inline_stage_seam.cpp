// The stages joined on one thread: this file alone knows the reader and the writer.
#include "core/block_reader.h"
#include "core/extraction_pipeline.h"
#include "core/payload_writer.h"

namespace {

std::size_t PullFromReader(void*, ExtractionPipeline* pipeline, uint8_t* destination,
                           std::size_t capacity, bool* endOfData) {
    return ReadArchiveBytes(pipeline, destination, capacity, endOfData);
}

bool IsRunStopped(void*, const ExtractionPipeline* pipeline) {
    return pipeline->status != StatusOk;
}

bool SendReadProgress(void*, ExtractionPipeline* pipeline, uint64_t done) {
    StatusEvent event{};
    event.kind = EventProgress;
    event.progress.done = done;
    event.progress.total = pipeline->dataLength;
    const Status answer = SendStatusEvent(pipeline, event);
    if (answer != StatusOk) pipeline->status = answer;
    return answer == StatusOk;
}

void WriteInflated(void*, ExtractionPipeline* pipeline, const uint8_t* bytes, std::size_t count) {
    WritePayloadBytes(bytes, count, pipeline);
}

void ReadBlockItself(void*, ExtractionPipeline* pipeline) { ReadAndDecryptBlock(pipeline); }

}  // namespace

const StageSeam InlineStageSeam = {
    .pull = PullFromReader,
    .isStopped = IsRunStopped,
    .reportProgress = SendReadProgress,
    .handOn = WriteInflated,
    .nextBlock = ReadBlockItself,
};
